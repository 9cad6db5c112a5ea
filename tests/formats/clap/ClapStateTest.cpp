// State: the bank chunk of the VST 2.4 binary, byte for byte, through streams that move any
// number of bytes per call.
#include "ClapFixture.h"

#include <fstream>
#include <iterator>

namespace {

std::vector<unsigned char> factoryBankChunk()
{
    std::ifstream file(PluginLibrary::programFolder() + "factory.fxb", std::ios::binary);
    std::vector<unsigned char> bank((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The bank's chunk follows its 160-byte header.
    return bank.size() > 160 ? std::vector<unsigned char>(bank.begin() + 160, bank.end())
                             : std::vector<unsigned char>();
}

} // namespace

using ClapState = ClapFixture;

TEST_F(ClapState, SavesTheVstBankChunkWhateverTheStreamTakes)
{
    std::vector<unsigned char> expected = vstBank();
    ASSERT_EQ(expected.size(), 3204u);
    EXPECT_EQ(expected, factoryBankChunk());
    for (std::size_t step : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 20}) {
        std::vector<unsigned char> saved;
        ASSERT_TRUE(clap.save(&saved, step)) << step;
        EXPECT_EQ(saved, expected) << "stream taking " << step << " bytes per call";
    }
}

TEST_F(ClapState, LoadsWhatTheVstBinarySavesAndSavesItBackUnchanged)
{
    // A changed state in the VST 2.4 binary: values in several programs, a new name.
    const float values[7] = {0.9f, 0.1f, 0.75f, 0.25f, 0.3f, 0.6f, 0.2f};
    for (VstInt32 program : {0, 5, 15}) {
        vst.dispatch(effSetProgram, 0, program);
        for (VstInt32 i = 0; i < 7; ++i)
            vst.setParameter(i, values[i] * (1.0f - 0.03f * static_cast<float>(program)));
    }
    char name[] = "Sung";
    vst.dispatch(effSetProgramName, 0, 0, name);
    // The bank does not say which program was in force: a loading instance is at its own
    // program 0, so the VST 2.4 instance goes there too.
    vst.dispatch(effSetProgram, 0, 0);
    std::vector<unsigned char> bank = vstBank();

    for (std::size_t step : {std::size_t(1), std::size_t(3), std::size_t(1) << 20}) {
        ASSERT_TRUE(clap.load(bank, step)) << step;
        std::vector<unsigned char> saved;
        ASSERT_TRUE(clap.save(&saved, 5));
        EXPECT_EQ(saved, bank) << "stream giving " << step << " bytes per call";
    }
    // The host learns that every value may have moved; the values are those of program 0.
    EXPECT_GE(clap.rescans.load(), 1);
    for (VstInt32 i = 0; i < 7; ++i) {
        clap_param_info info;
        ASSERT_TRUE(params->get_info(plugin, static_cast<std::uint32_t>(i), &info));
        EXPECT_DOUBLE_EQ(clapValue(info.id), vst.getParameter(i) * info.max_value) << info.name;
    }
}

TEST_F(ClapState, ForeignOrBrokenStatesChangeNothing)
{
    std::vector<unsigned char> before;
    ASSERT_TRUE(clap.save(&before));
    std::vector<unsigned char> foreign(before);
    foreign[0] = 'X';
    std::vector<unsigned char> tooShort(before.begin(), before.begin() + 3);
    EXPECT_FALSE(clap.load(foreign));
    EXPECT_FALSE(clap.load(tooShort));
    EXPECT_FALSE(clap.load({}));
    EXPECT_FALSE(clap.load(before, 100, true)); // the stream fails at its end
    std::vector<unsigned char> after;
    ASSERT_TRUE(clap.save(&after));
    EXPECT_EQ(after, before);
}
