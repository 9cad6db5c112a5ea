// The VST 3 module as a host sees it: identity and class, buses, parameters and their texts,
// programs, state, the editor's view. Answers are held against the VST 2.4 binary's.
#include "Vst3Test.h"

#include "Vst3Ids.h"

#include <cmath>
#include <cstring>

using namespace vst3;

// Both stay null until SetUpTestSuite() runs, which fills each of them only while it is null, so
// another suite on the same fixture would reuse the libraries already loaded. They are released
// when the program ends.
std::unique_ptr<Vst3Module> Vst3Test::module;
std::unique_ptr<PluginLibrary> Vst3Test::vst2;

// The same frames, rate and seed give the same samples, since the noise comes from a generator
// started at the seed and not from the clock. Zero frames give an empty vector.
std::vector<float> voice(int frames, double rate, unsigned seed)
{
    std::vector<float> samples(frames);
    unsigned noise = seed;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        // The pitch swings between 120 and 240 Hz around 180. The sine's argument grows by 2
        // radians a second, so one full glide takes about 3.14 seconds at any rate.
        double hz = 180.0 + 60.0 * std::sin(i / rate * 2.0);
        // The phase is summed step by step and not computed as hz * time: with a gliding hz the
        // product would bend the pitch away from the intended curve.
        phase += 2.0 * 3.14159265358979 * hz / rate;
        double s = 0;
        for (int h = 1; h <= 4; ++h)
            s += std::sin(h * phase) / h;
        // Unsigned arithmetic wraps on overflow, which the generator relies on; a signed type
        // would make the overflow undefined.
        noise = noise * 1664525u + 1013904223u;
        // The four harmonics add up to at most 1 + 1/2 + 1/3 + 1/4 = 2.083, so the tone stays
        // under 0.3 * 2.083 = 0.625 and, with noise of at most 0.01, well inside full scale.
        samples[i] = static_cast<float>(0.3 * s + 0.01 * ((noise >> 9) / 8388608.0 - 1.0));
    }
    return samples;
}

// The same class is asked for through three generations of the factory interface, and its ID, name
// and vendor have to agree wherever a generation carries them.
TEST_F(Vst3Test, FactoryNamesOneAudioEffectClassOfVelmor)
{
    PFactoryInfo factoryInfo;
    ASSERT_EQ(module->factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Velmor");
    EXPECT_TRUE(factoryInfo.flags & PFactoryInfo::kUnicode);
    // An assertion and not an expectation: the queries below read class 0, and index 1 is a valid
    // "one past the end" only if the count is exactly one.
    ASSERT_EQ(module->factory->countClasses(), 1);

    PClassInfo info;
    ASSERT_EQ(module->factory->getClassInfo(0, &info), kResultOk);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "MyZumvoce");
    EXPECT_EQ(info.cardinality, kManyInstances);
    EXPECT_NE(module->factory->getClassInfo(1, &info), kResultOk);

    void* object = nullptr;
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(module->factory->queryInterface(reinterpret_cast<const char*>(IPluginFactory3_iid.bytes), &object),
              kResultOk);
    // The void pointer is the IPluginFactory3 asked for, so it is cast to that type first and then
    // converted to its base. Casting it straight to IPluginFactory2 would skip the conversion the
    // compiler may need to make.
    factory2 = static_cast<IPluginFactory3*>(object);
    PClassInfo2 info2;
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    // The ID is 16 raw bytes with no terminator and may contain zeros, hence memcmp and not a
    // string comparison.
    EXPECT_EQ(std::memcmp(info2.cid, info.cid, 16), 0);
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.vendor, "Velmor");
    EXPECT_STREQ(info2.version, ZV_VERSION);
    PClassInfoW infoW;
    ASSERT_EQ(static_cast<IPluginFactory3*>(object)->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(toUtf8(infoW.name), "MyZumvoce");
    EXPECT_EQ(toUtf8(infoW.vendor), "Velmor");
    // Gives back the reference queryInterface added. Both pointers stand for that one reference,
    // so there is one release, after the last use of either.
    factory2->release();

    // The class ID is the one the bundle's moduleinfo.json names, in either byte order.
    char hex[33];
    // Each word writes eight digits and a terminator at hex + 8 * i, and the next word overwrites
    // that terminator. The last one lands on hex[32], which is why the buffer holds 33.
    for (int i = 0; i < 4; ++i)
        std::snprintf(hex + 8 * i, 9, "%08X", vst3ids::kClassWords[i]);
    EXPECT_STREQ(hex, "5A6D566356656C6D6F72565354330001");
    EXPECT_TRUE(sameUid(info.cid, vst3ids::kEffectClass));

    // A class the module does not have is not made.
    char other[16] = {1, 2, 3};
    // A non-null start value makes the null check below meaningful: the module itself has to clear
    // the pointer when it refuses.
    object = reinterpret_cast<void*>(1);
    EXPECT_NE(module->factory->createInstance(other, reinterpret_cast<const char*>(IComponent_iid.bytes), &object),
              kResultOk);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Vst3Test, ComponentIsStereoWithOneMidiInputAndTheLatency)
{
    Vst3Instance plugin(*module);
    ASSERT_TRUE(plugin.ok());
    // The optional interfaces are checked for presence here, apart from ok().
    ASSERT_NE(plugin.midiMapping, nullptr);
    ASSERT_NE(plugin.unitInfo, nullptr);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kOutput), 0);
    BusInfo bus;
    ASSERT_EQ(plugin.component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    ASSERT_EQ(plugin.component->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 16);
    // There is one audio input, so index 1 is the first that does not exist.
    EXPECT_NE(plugin.component->getBusInfo(kAudio, kInput, 1, bus), kResultOk);

    SpeakerArrangement mono = kSpeakerL, stereo = kStereo;
    // Mono is refused, and the arrangement read back afterwards shows that the refusal left the
    // output stereo. Only then is stereo itself offered and accepted.
    EXPECT_EQ(plugin.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(plugin.processor->getBusArrangement(kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);

    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample64), kResultFalse);
    ASSERT_TRUE(plugin.start());
    EXPECT_EQ(plugin.processor->getLatencySamples(), 125u);
}

// The parameter list is laid out as indices 0..6 for the VST 2.4 parameters, 7 for the program, 8
// for bypass and 9..136 for the 128 MIDI controllers, 137 in all. The first seven are compared one
// by one with the VST 2.4 binary, the others by sample.
TEST_F(Vst3Test, ParametersHaveTheVst2NamesStepsAndDefaults)
{
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    ASSERT_EQ(plugin.controller->getParameterCount(), 7 + 2 + 128);

    // A step count is the number of positions minus one, and 0 means continuous: 4 stands for five
    // positions, 12 for thirteen.
    const int steps[7] = {0, 0, 4, 12, 0, 0, 0};
    const double defaults[7] = {0.5, 0.5, 1.0, 1.0, 0.5, 0.5, 0.5};
    for (int i = 0; i < 7; ++i) {
        ParameterInfo info;
        ASSERT_EQ(plugin.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(toUtf8(info.title), host.text(effGetParamName, i));
        EXPECT_EQ(toUtf8(info.units), host.text(effGetParamLabel, i));
        EXPECT_EQ(info.stepCount, steps[i]) << i;
        EXPECT_EQ(info.defaultNormalizedValue, defaults[i]) << i;
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate) << i;
        // After construction both show program 0 of the factory bank.
        EXPECT_EQ(plugin.controller->getParamNormalized(i), host.getParameter(i)) << i;
    }
    ParameterInfo info;
    ASSERT_EQ(plugin.controller->getParameterInfo(7, info), kResultOk);
    EXPECT_EQ(info.id, vst3ids::kProgramParam);
    // Sixteen programs make fifteen steps, so program p has the normalized value p / 15, the form
    // the other tests use.
    EXPECT_EQ(info.stepCount, 15);
    // Masked and compared with both flags together: a plain truth test of the masked value would
    // pass with just one of them set.
    EXPECT_EQ(info.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsList),
              ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
    ASSERT_EQ(plugin.controller->getParameterInfo(8, info), kResultOk);
    EXPECT_EQ(info.id, vst3ids::kBypassParam);
    EXPECT_TRUE(info.flags & ParameterInfo::kIsBypass);
    // Controller number n sits at index 9 + n with ID kFirstMidiCcParam + n; controller 19, at
    // index 28, stands for the row.
    ASSERT_EQ(plugin.controller->getParameterInfo(9 + 19, info), kResultOk);
    EXPECT_EQ(info.id, vst3ids::kFirstMidiCcParam + 19);
    EXPECT_TRUE(info.flags & ParameterInfo::kIsHidden);
    EXPECT_FALSE(info.flags & ParameterInfo::kCanAutomate);
    // Both ends of the range: 136 is the last index, and the index is signed, so a negative one
    // can be passed too.
    EXPECT_NE(plugin.controller->getParameterInfo(137, info), kResultOk);
    EXPECT_NE(plugin.controller->getParameterInfo(-1, info), kResultOk);
}

TEST_F(Vst3Test, DisplayTextsAreTheVst2DisplayAndParseBack)
{
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    struct Case {
        int index;
        float value;
    };
    // The values include both ends, near misses of them (1e-7, 0.999999) and, for the stepped
    // parameters, places off the grid: with the four steps of parameter 2, 0.3 gives 1.2 and 0.125
    // gives 0.5, halfway between two positions.
    const Case cases[] = {{0, 0.0f}, {0, 0.5f},  {0, 1.0f},  {1, 0.123456f}, {2, 0.3f},     {2, 0.125f},
                          {3, 0.5f}, {3, 0.97f}, {4, 0.82f}, {5, 1e-7f},     {6, 0.33333f}, {6, 0.999999f}};
    for (const Case& c : cases) {
        host.setParameter(c.index, c.value);
        // effGetParamDisplay shows the value in force and takes none of its own, so the VST 2.4
        // side has to be set before its text is read.
        std::string expected = host.text(effGetParamDisplay, c.index);
        // The text of a value not in force and of the value in force.
        EXPECT_EQ(plugin.paramText(c.index, c.value), expected) << c.index << " " << c.value;
        plugin.controller->setParamNormalized(c.index, c.value);
        EXPECT_EQ(plugin.paramText(c.index, c.value), expected) << c.index << " " << c.value;
        EXPECT_EQ(plugin.controller->getParamNormalized(c.index), host.getParameter(c.index));

        // The call takes a pointer to non-const characters, so the text needs a buffer of its own;
        // &text[0] is terminated, as a std::u16string keeps a zero after its last character.
        std::u16string text = toUtf16(expected);
        // -1 lies outside the normalized range, so a parser that reports success without writing a
        // value does not go unnoticed as a plausible 0.
        ParamValue parsed = -1;
        ASSERT_EQ(plugin.controller->getParamValueByString(c.index, &text[0], parsed), kResultOk) << expected;
        // The texts are compared, not the values: a display text is rounded, so the parsed number
        // may differ from c.value but has to show as the same text.
        EXPECT_EQ(plugin.paramText(c.index, parsed), expected);
    }
    std::u16string junk = toUtf16("loud");
    ParamValue parsed = 0;
    EXPECT_NE(plugin.controller->getParamValueByString(4, &junk[0], parsed), kResultOk);
    EXPECT_EQ(plugin.paramText(vst3ids::kBypassParam, 1.0), "On");
    // 1.0 / 15 is program 1, the second of the list.
    EXPECT_EQ(plugin.paramText(vst3ids::kProgramParam, 1.0 / 15), "LowTone");
}

TEST_F(Vst3Test, ProgramListNamesTheSixteenProgramsAndTheProgramParameterSelectsThem)
{
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    ASSERT_EQ(plugin.unitInfo->getUnitCount(), 1);
    UnitInfo unit;
    ASSERT_EQ(plugin.unitInfo->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    ASSERT_EQ(plugin.unitInfo->getProgramListCount(), 1);
    ProgramListInfo list;
    ASSERT_EQ(plugin.unitInfo->getProgramListInfo(0, list), kResultOk);
    // The unit names its program list by ID. A host finds the programs through this link, so the
    // two IDs have to match.
    EXPECT_EQ(list.id, unit.programListId);
    ASSERT_EQ(list.programCount, 16);
    for (int p = 0; p < 16; ++p) {
        String128 name = {};
        ASSERT_EQ(plugin.unitInfo->getProgramName(list.id, p, name), kResultOk);
        char expected[64] = {};
        // The VST 2.4 names are read by index, which leaves that instance's program in force
        // unchanged during the loop.
        host.dispatch(effGetProgramNameIndexed, p, 0, expected);
        EXPECT_EQ(toUtf8(name), expected) << p;
    }
    String128 name;
    EXPECT_NE(plugin.unitInfo->getProgramName(list.id, 16, name), kResultOk);

    // Selecting program 2 ("HighTone") moves the parameters as effSetProgram does, and the host
    // is told to read them again.
    plugin.handler.take();
    ASSERT_EQ(plugin.controller->setParamNormalized(vst3ids::kProgramParam, 2.0 / 15), kResultOk);
    host.dispatch(effSetProgram, 0, 2);
    // An exact comparison of doubles: a program value rounded through a float on the way would
    // fail here.
    EXPECT_EQ(plugin.controller->getParamNormalized(vst3ids::kProgramParam), 2.0 / 15);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(plugin.controller->getParamNormalized(i), host.getParameter(i)) << i;
    std::vector<HandlerCall> calls = plugin.handler.take();
    // The handler's record was emptied just before the selection, so this one call belongs to it.
    // A notice per parameter would make the count larger.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 'r');
    // The flags travel as a number in the recorded call. The mask lets other flags accompany
    // kParamValuesChanged without failing the test.
    EXPECT_EQ(static_cast<int>(calls[0].value) & kParamValuesChanged, kParamValuesChanged);
}

TEST_F(Vst3Test, StateIsTheVst2BankChunkByteForByteAndComesBack)
{
    Vst3Instance plugin(*module);
    TestHost host;
    ASSERT_TRUE(plugin.ok());
    ASSERT_NE(openVst2(host), nullptr);
    EXPECT_EQ(plugin.state(), vst2Chunk(host));
    // The size is pinned as well, since equality alone would also hold if both formats changed
    // their layout together. On program 0 the state is the bank with nothing after it.
    EXPECT_EQ(plugin.state().size(), 3204u);

    // The same edits in both formats leave the same bank.
    const std::pair<int, float> edits[] = {{4, 0.8f}, {2, 0.3f}, {6, 0.1f}};
    // The edits are floats, so both plug-ins receive the very same number; the double 0.8 would
    // differ from 0.8f in its last bits. The 0.25 used further down is exact in either type.
    for (const auto& edit : edits) {
        plugin.controller->setParamNormalized(edit.first, edit.second);
        host.setParameter(edit.first, edit.second);
    }
    EXPECT_EQ(plugin.state(), vst2Chunk(host));

    // On another program the bank is followed by the program's number, which a VST 2.4 host
    // keeps beside the chunk itself; the bank's bytes stay the same.
    plugin.controller->setParamNormalized(vst3ids::kProgramParam, 5.0 / 15);
    host.dispatch(effSetProgram, 0, 5);
    plugin.controller->setParamNormalized(0, 0.25);
    host.setParameter(0, 0.25f);
    std::vector<unsigned char> saved = plugin.state();
    std::vector<unsigned char> bank = vst2Chunk(host);
    // Has to come before std::equal, which reads bank.size() bytes from saved without knowing
    // where saved ends.
    ASSERT_GE(saved.size(), bank.size());
    EXPECT_TRUE(std::equal(bank.begin(), bank.end(), saved.begin()));

    // A fresh instance given that state answers as the one that saved it, its program and the
    // program's values in force, and a VST 2.4 instance reads the very same bank.
    Vst3Instance restored(*module);
    ASSERT_TRUE(restored.ok());
    // Restoring goes to a new instance, so no value left over from the edits above can make the
    // comparison succeed.
    ASSERT_EQ(restored.setState(saved), kResultOk);
    EXPECT_EQ(restored.state(), saved);
    EXPECT_EQ(restored.controller->getParamNormalized(vst3ids::kProgramParam), 5.0 / 15);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(restored.controller->getParamNormalized(i), plugin.controller->getParamNormalized(i)) << i;
    TestHost other;
    ASSERT_NE(openVst2(other), nullptr);
    // Index 0 marks a whole bank, as opposed to a single program, and the value carries its size
    // in bytes.
    other.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
    EXPECT_EQ(vst2Chunk(other), bank);

    // The bank alone selects program 0 again.
    ASSERT_EQ(restored.setState(bank), kResultOk);
    // The instance was on program 5 before this call, so a bank without a program number has to
    // reset the selection and not merely leave it alone.
    EXPECT_EQ(restored.controller->getParamNormalized(vst3ids::kProgramParam), 0.0);
    other.dispatch(effSetProgram, 0, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(restored.controller->getParamNormalized(i), other.getParameter(i)) << i;

    // An empty stream changes nothing.
    EXPECT_NE(restored.setState({}), kResultOk);
    // The refused stream leaves the bank loaded before it, with program 0 still in force: on
    // another program the state would be longer than the bank.
    EXPECT_EQ(restored.state(), bank);
}

TEST_F(Vst3Test, ViewIsTheFixedSizeEditorForThisPlatformsWindows)
{
    Vst3Instance plugin(*module);
    ASSERT_TRUE(plugin.ok());
    // The view is found by name, and a name other than "editor" yields null.
    EXPECT_EQ(plugin.controller->createView("other"), nullptr);
    IPlugView* view = plugin.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 416);
    EXPECT_EQ(size.bottom - size.top, 264);
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect bigger{0, 0, 800, 600};
    // The view answers by rewriting the rectangle in place: 800 by 600 comes back as 416 by 264.
    // With left and top at 0, right and bottom are the width and height.
    EXPECT_EQ(view->checkSizeConstraint(&bigger), kResultTrue);
    EXPECT_EQ(bigger.right, 416);
    EXPECT_EQ(bigger.bottom, 264);
    EXPECT_EQ(view->isPlatformTypeSupported(ZV_VST3_WINDOW_TYPE), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    // A supported window type without a parent window still has to be refused.
    EXPECT_NE(view->attached(nullptr, ZV_VST3_WINDOW_TYPE), kResultOk);
    // createView handed over a reference that belongs to the caller, so the test gives it back.
    view->release();
}
