// Programs and the chunk the host saves the state in.
#include "PluginTest.h"

#include <cmath>
#include <random>

using Programs = PluginTest;

TEST_F(Programs, SelectingAProgramAppliesItsValues)
{
    // Mix and None share both values, so only the name check tells these two programs apart.
    struct Row {
        const char* name;
        float color, mix;
    } rows[] = {{"Default", 0.5f, 1.0f},
                {"LowTone", 0.18f, 1.0f},
                {"HighTone", 0.82f, 1.0f},
                {"Mix", 0.5f, 0.5f},
                {"None", 0.5f, 0.5f}};
    for (int p = 0; p < 5; ++p) {
        host.dispatch(effSetProgram, 0, p);
        EXPECT_EQ(host.dispatch(effGetProgram), p);
        char name[64] = {0};
        host.dispatch(effGetProgramName, 0, 0, name);
        EXPECT_STREQ(name, rows[p].name);
        EXPECT_FLOAT_EQ(host.getParameter(5), rows[p].color);
        EXPECT_FLOAT_EQ(host.getParameter(6), rows[p].mix);
        EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
        EXPECT_FLOAT_EQ(host.getParameter(2), 0.0f) << "Mod is 0 in every factory program";
    }
}

// The bank holds programs 0 to 15, so 16 is the first index outside. Program 2 is selected
// beforehand because its Color of 0.82 differs from the 0.5 of program 0, which exposes a fallback
// to the first program.
TEST_F(Programs, ProgramIndicesOutsideTheBankChangeNothing)
{
    host.dispatch(effSetProgram, 0, 2);
    for (VstIntPtr outside : {16, -1, 1000}) {
        host.dispatch(effSetProgram, 0, outside);
        EXPECT_EQ(host.dispatch(effGetProgram), 2);
        EXPECT_FLOAT_EQ(host.getParameter(5), 0.82f);
    }
    // The text placed in the buffer shows that a refused name query returns 0 and also leaves the
    // caller's memory alone.
    char name[64] = "untouched";
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 16, 0, name), 0);
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, -1, 0, name), 0);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(Programs, NamesAreCutTo23Characters)
{
    // The 30 characters given are cut after the 23rd, which is w. Both name queries must return
    // the same cut text.
    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";
    host.dispatch(effSetProgramName, 0, 0, longName);
    char name[64] = {0};
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvw");
    host.dispatch(effGetProgramNameIndexed, 0, 0, name);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvw");
}

TEST_F(Programs, BankChunkAfterConstructionIsTheFactoryChunk)
{
    // The file is 160 bytes longer than the chunk, 3364 - 3204, so the comparison starts 160 bytes
    // in. The size checks have to come first, because std::equal gets no end for the bank and
    // relies on enough bytes being there.
    std::vector<unsigned char> bank = readFactoryBank();
    ASSERT_EQ(bank.size(), 3364u);
    std::vector<unsigned char> saved = chunk(false);
    ASSERT_EQ(saved.size(), 3204u);
    // The 21st byte compared is the literal's own NUL, so the name entry must also end right after
    // Default.
    EXPECT_EQ(std::memcmp(saved.data(), "cVmZ00_Name_=Default", 21), 0);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), bank.begin() + 160));
}

TEST_F(Programs, SingleProgramChunkHoldsTheCurrentValues)
{
    host.dispatch(effSetProgram, 0, 1);
    host.setParameter(4, 0.75f);
    std::vector<unsigned char> saved = chunk(true);
    ASSERT_EQ(saved.size(), 1188u);
    // Values are the eight hex digits of the float's bits: 3f400000 is the 0.75 set above and
    // 3e3851ec is the 0.18 of LowTone. The entries carry no program number in this form.
    std::string expected = chunkText({"Vol=3f000000", "Bal=111e0e58", "Mod=00000000", "BndRng=00000000",
                                      "Sens=3f400000", "Color=3e3851ec", "Mix=3f800000"});
    ASSERT_LE(expected.size(), saved.size());
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + expected.size()), expected);
    // The text takes 102 bytes including its closing NUL, and the remaining 1086 of the 1188 must
    // be zero.
    for (std::size_t i = expected.size(); i < saved.size(); ++i)
        ASSERT_EQ(saved[i], 0) << "byte " << i;
}

TEST_F(Programs, SavedStateRestoresExactlyInAnotherInstance)
{
    // 0.3125 is 5/16 and exact in a float. Program, value and name all differ from the factory
    // state, so a chunk that was ignored could not pass.
    host.dispatch(effSetProgram, 0, 5);
    host.setParameter(6, 0.3125f);
    char name[] = "Choir";
    host.dispatch(effSetProgramName, 0, 0, name);
    std::vector<unsigned char> saved = chunk(false);

    TestHost other;
    ASSERT_NE(other.open(*library), nullptr);
    // Program 5 is selected before the chunk is loaded, so the checks below also show that loading
    // refreshes the current program without another selection.
    other.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(other.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data()), 1);
    EXPECT_FLOAT_EQ(other.getParameter(6), 0.3125f);
    EXPECT_EQ(other.text(effGetProgramName), "Choir");
    void* data = nullptr;
    ASSERT_EQ(other.dispatch(effGetChunk, 0, 0, &data), 3204);
    EXPECT_EQ(std::memcmp(data, saved.data(), saved.size()), 0);
}

TEST_F(Programs, BankEntriesChangeOnlyWhatTheyName)
{
    std::vector<unsigned char> before = chunk(false);
    // The two leading characters are the program number in hexadecimal, and 3e800000 is 0.25.
    EXPECT_EQ(setChunk(chunkText({"03Sens=3e800000"}), false), 1);
    std::vector<unsigned char> after = chunk(false);
    std::string expected(before.begin(), before.end());
    std::size_t at = expected.find("03Sens=3f000000");
    ASSERT_NE(at, std::string::npos);
    // Old and new entry are both 15 characters long, so the rest of the expected bank keeps its
    // position and can be compared byte for byte.
    expected.replace(at, 15, "03Sens=3e800000");
    EXPECT_EQ(std::string(after.begin(), after.end()), expected);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.5f) << "program 0 is current and kept its value";
    host.dispatch(effSetProgram, 0, 3);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.25f);
}

TEST_F(Programs, BankValuesAreStoredAsGivenAndRoundedWhenApplied)
{
    // 3f400000 is 0.75, already a step of Mod. 3f4ccccd is 0.8, which gives 4 x 0.8 + 0.5 = 3.7,
    // so step 3 and 0.75.
    setChunk(chunkText({"02Mod=3f400000", "04Mod=3f4ccccd"}), false);
    host.dispatch(effSetProgram, 0, 2);
    EXPECT_FLOAT_EQ(host.getParameter(2), 0.75f);
    host.dispatch(effSetProgram, 0, 4);
    EXPECT_FLOAT_EQ(host.getParameter(2), 0.75f) << "0.8 applied to five steps";
    // The chunk is taken after program 4 was selected, because it is the selection that replaces
    // its 0.8 with the rounded value. The string is built from iterators so that the NULs between
    // entries do not end it.
    std::vector<unsigned char> bytes = chunk(false);
    std::string saved(bytes.begin(), bytes.end());
    EXPECT_NE(saved.find(std::string("04Mod=3f400000")), std::string::npos) << "stored back as applied";
}

TEST_F(Programs, BankEntryForTheCurrentProgramIsPushedToTheParameters)
{
    // Program 0 is current after construction, so both entries must show at once, without a
    // program change.
    setChunk(chunkText({"00Color=3e800000", "00_Name_=Bright"}), false);
    EXPECT_FLOAT_EQ(host.getParameter(5), 0.25f);
    EXPECT_EQ(host.text(effGetProgramName), "Bright");
}

TEST_F(Programs, NameKeyIsExactAndParameterKeysIgnoreCase)
{
    // The lower-case _name_ is not taken as the name key, so LowTone stays, while SENS and mIx
    // reach their parameters. A key that matches no parameter does not stop the reading.
    setChunk(chunkText({"01_name_=Lower", "01SENS=3e800000", "01mIx=3e000000", "01Nothing=3f800000"}), false);
    char name[64] = {0};
    host.dispatch(effGetProgramNameIndexed, 1, 0, name);
    EXPECT_STREQ(name, "LowTone");
    host.dispatch(effSetProgram, 0, 1);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.25f);
    EXPECT_FLOAT_EQ(host.getParameter(6), 0.125f);
}

TEST_F(Programs, SingleProgramChunkSetsTheCurrentProgram)
{
    // A program other than 0 is made current so that the last check can tell whether the chunk
    // leaked into program 0.
    host.dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(setChunk(chunkText({"SENS=3f000000", "Color=3e800000", "Vol=3f800000", "_Name_=X"}, "XXXX"), true), 1);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.5f);
    EXPECT_FLOAT_EQ(host.getParameter(5), 0.25f);
    EXPECT_FLOAT_EQ(host.getParameter(0), 1.0f);
    EXPECT_EQ(host.text(effGetProgramName), "None") << "the single form carries no name";
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(host.getParameter(5), 0.5f) << "other programs untouched";
}

TEST_F(Programs, ForeignIdentifierIsReadAllTheSame)
{
    setChunk(chunkText({"00Mix=3e800000"}, "abcd"), false);
    EXPECT_FLOAT_EQ(host.getParameter(6), 0.25f);
}

TEST_F(Programs, MalformedEntriesAreSkipped)
{
    // Only the last entry is expected to leave a mark: its first eight digits, 3f800000, set Sens
    // of program 0 to 1.0. Comparing the whole bank afterwards shows that a bad program number did
    // not land in another program.
    std::vector<unsigned char> before = chunk(false);
    setChunk(chunkText({
                 "no equals sign",
                 "10Sens=3f800000", // program 16
                 "ffSens=3f800000", // program 255
                 "0=3f800000",      // shorter than its program number
                 "=",               //
                 "00Sens=",         // no digits
                 "00Sens=zz",       //
                 "00SensSensSensSensSensSensSensSensSens=3f800000",
                 "00Sens=3f800000000000000000000000", // digits beyond eight are not read
             }),
             false);
    EXPECT_EQ(bitsOf(host.getParameter(4)), 0x3f800000u);
    std::vector<unsigned char> after = chunk(false);
    std::string expected(before.begin(), before.end());
    expected.replace(expected.find("00Sens=3f000000"), 15, "00Sens=3f800000");
    EXPECT_EQ(std::string(after.begin(), after.end()), expected);
}

TEST_F(Programs, TextEndsAtAnEmptyEntry)
{
    // chunkText already closes the text with an extra NUL, which reads as an empty entry. The Mix
    // entry appended behind it must therefore be ignored, and Mix keeps 1.0.
    std::string text = chunkText({"00Sens=3e800000"});
    text += "00Mix=3e800000";
    text.push_back('\0');
    setChunk(text, false);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.25f);
    EXPECT_FLOAT_EQ(host.getParameter(6), 1.0f);
}

TEST_F(Programs, NotANumberFromAChunkNeverReachesTheParameters)
{
    // All three bit patterns are NaNs: a quiet one, a negative one and a signalling one. The first
    // two aim at the current program, the third at program 5, where it could only surface once
    // that program is selected.
    setChunk(chunkText({"00Sens=7fc00000", "00Color=ffffffff", "05Mix=7f800001"}), false);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.5f);
    EXPECT_FLOAT_EQ(host.getParameter(5), 0.5f);
    host.dispatch(effSetProgram, 0, 5);
    EXPECT_FALSE(std::isnan(host.getParameter(6)));
    setChunk(chunkText({"Sens=7fc00000"}), true);
    EXPECT_FALSE(std::isnan(host.getParameter(4)));
    std::vector<unsigned char> bytes = chunk(true);
    std::string saved(bytes.begin(), bytes.end());
    EXPECT_EQ(saved.find("7fc00000"), std::string::npos) << "the current program holds no NaN either";
}

// Chunks are outside input: whatever the bytes, nothing is read past the given length and the
// instance keeps working.
TEST_F(Programs, SurvivesRandomAndTruncatedChunks)
{
    // The fixed seed makes the generator deliver the same number sequence in each run, so a
    // failing round can be repeated.
    std::mt19937 random(20261218);
    std::vector<unsigned char> factory = chunk(false);
    const char alphabet[] = "0123456789abcdefABCDEF=_NameSsCcolrMixVBdRg\0\0\xff";
    for (int round = 0; round < 3000; ++round) {
        std::size_t length;
        // Each round allocates a buffer of exactly the chunk's length, so that a read past its end
        // hits the guard page. It is deleted before the parameters are read, so the instance must
        // not depend on the chunk's memory.
        GuardedBuffer* buffer;
        int kind = round % 3;
        if (kind == 0) { // a valid chunk cut anywhere, also inside an entry
            // The + 1 lets the length run from 0 up to the complete chunk.
            length = random() % (factory.size() + 1);
            buffer = new GuardedBuffer(length);
            std::memcpy(buffer->data(), factory.data(), length);
            if (length > 5 && random() % 2)
                buffer->data()[length - 1 - random() % 4] = static_cast<unsigned char>(random());
        } else if (kind == 1) { // text-like bytes without a closing NUL
            length = random() % 64;
            buffer = new GuardedBuffer(length);
            // sizeof - 1 drops only the literal's closing NUL. The two written \0 and the \xff
            // stay in the draw, so empty entries and non-ASCII bytes occur too.
            for (std::size_t i = 0; i < length; ++i)
                buffer->data()[i] = static_cast<unsigned char>(alphabet[random() % (sizeof(alphabet) - 1)]);
        } else { // random bytes
            length = random() % 4096;
            buffer = new GuardedBuffer(length);
            for (std::size_t i = 0; i < length; ++i)
                buffer->data()[i] = static_cast<unsigned char>(random());
        }
        EXPECT_EQ(host.dispatch(effSetChunk, static_cast<VstInt32>(random() % 2), static_cast<VstIntPtr>(length),
                                buffer->data()),
                  1);
        delete buffer;
        for (int i = 0; i < 7; ++i) {
            float value = host.getParameter(i);
            // Written as two comparisons that must hold, the check also fails for NaN.
            ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << "round " << round << " parameter " << i;
        }
    }
    EXPECT_EQ(host.dispatch(effSetChunk, 0, -5, factory.data()), 1) << "a negative length reads nothing";
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 100, nullptr), 1) << "no data reads nothing";
    // The random rounds may have changed names and values in the bank, so the factory chunk is
    // loaded again and must come back unchanged when saved.
    EXPECT_EQ(setChunk(std::string(factory.begin(), factory.end()), false), 1);
    EXPECT_EQ(chunk(false), factory) << "the instance works as before";
}
