// What a host learns of the plug-in before it processes anything.
#include "PluginTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Checks what the plug-in binary answers through its effect record and dispatcher, without
// rendering audio or opening an editor window. The Identity tests use the fixture's host and
// effect, and this line is the one definition the fixture's static library pointer needs. The
// Entry tests load a library of their own, because they vary the entry point, the binary's file
// name or the number of instances. There the library is declared before the host, so reverse
// destruction ends the host while the plug-in's code is still loaded.
std::unique_ptr<PluginLibrary> PluginTest::library;

// A file that cannot be opened gives an empty vector, not an exception, so a caller must check the
// size before indexing into the result.
std::vector<unsigned char> readFactoryBank()
{
    std::ifstream file(PluginLibrary::programFolder() + "factory.fxb", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using Identity = PluginTest;

TEST_F(Identity, RecordDescribesAStereoEffectWithChunks)
{
    EXPECT_EQ(effect->magic, fourCharCode("VstP"));
    EXPECT_EQ(effect->uniqueID, fourCharCode("ZmVc"));
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->numPrograms, 16);
    EXPECT_EQ(effect->numParams, 7);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->initialDelay, 125);
    // Compared for equality, not bit by bit, so an additional flag fails the test just as a
    // missing one does.
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_NE(effect->processReplacing, nullptr);
}

TEST_F(Identity, NamesAndVersions)
{
    EXPECT_EQ(host.text(effGetEffectName), "MyZumvoce");
    EXPECT_EQ(host.text(effGetProductString), "MyZumvoce");
    EXPECT_EQ(host.text(effGetVendorString), "Velmor");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategUnknown);
}

// The match must be exact: a different case, a trailing blank or a longer text turns the answer
// from 1 into -1, which in VST means a plain no.
TEST_F(Identity, CanDoAnswersExactlyTwoTexts)
{
    struct Case {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"midiProgramNames", 1},
        {"ReceiveVstEvents", -1},
        {"receiveVstMidiEvent", -1},
        {"sendVstEvents", -1},
        {"receiveVstEvents ", -1},
        {"", -1},
        {"midiprogramnames", -1},
    };
    for (const Case& c : cases) {
        // The plug-in gets a writable, terminated buffer instead of the string literal.
        char text[64];
        std::snprintf(text, sizeof(text), "%s", c.text);
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, text), c.answer) << '"' << c.text << '"';
    }
}

TEST_F(Identity, OutputPinsAreTwoStereoPins)
{
    for (int index = 0; index < 2; ++index) {
        VstPinProperties pin;
        // The fill makes unwritten bytes recognisable. It also leaves no zero byte in the label,
        // so the string comparison below needs the plug-in to write the terminator itself.
        std::memset(&pin, 0x7a, sizeof(pin));
        ASSERT_EQ(host.dispatch(effGetOutputProperties, index, 0, &pin), 1);
        EXPECT_STREQ(pin.label, index == 0 ? "MyZumvoce1" : "MyZumvoce2");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(pin.shortLabel[0], 0x7a) << "fields beyond label and flags stay as the host left them";
    }
    // An index outside 0 and 1 must be refused before anything is written, which the comparison of
    // the whole structure proves.
    VstPinProperties untouched;
    std::memset(&untouched, 0x7a, sizeof(untouched));
    VstPinProperties pin = untouched;
    EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(effGetOutputProperties, -1, 0, &pin), 0);
    EXPECT_EQ(std::memcmp(&pin, &untouched, sizeof(pin)), 0);
    // Input pins are not described, although the record announces two inputs.
    EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, &pin), 0);
}

TEST_F(Identity, MidiProgramNames)
{
    MidiProgramName name;
    std::memset(&name, 0x7a, sizeof(name));
    // The index is input as well as output, so it has to be set after the fill. 127 is the last
    // one accepted; 128 and -1 below are refused with the structure untouched.
    name.thisProgramIndex = 127;
    EXPECT_EQ(host.dispatch(effGetMidiProgramName, 0, 0, &name), 1);
    EXPECT_EQ(name.thisProgramIndex, 127);
    EXPECT_STREQ(name.name, "Basic");
    EXPECT_EQ(name.midiProgram, 0);
    EXPECT_EQ(name.midiBankMsb, -1);
    EXPECT_EQ(name.midiBankLsb, -1);
    EXPECT_EQ(name.parentCategoryIndex, 0);
    EXPECT_EQ(name.flags, 0);

    for (VstInt32 outside : {128, -1}) {
        MidiProgramName before;
        std::memset(&before, 0x7a, sizeof(before));
        before.thisProgramIndex = outside;
        MidiProgramName after = before;
        EXPECT_EQ(host.dispatch(effGetMidiProgramName, 0, 0, &after), 0);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
    }

    MidiProgramName current;
    std::memset(&current, 0, sizeof(current));
    // Here the index argument selects the entry and the answer is a program index, so refusal is
    // -1 and not 0. 5 comes back as 5, while 16 and a null structure are refused.
    EXPECT_EQ(host.dispatch(effGetCurrentMidiProgram, 5, 0, &current), 5);
    EXPECT_EQ(current.thisProgramIndex, 5);
    EXPECT_STREQ(current.name, "Basic");
    EXPECT_EQ(host.dispatch(effGetCurrentMidiProgram, 16, 0, &current), -1);
    EXPECT_EQ(host.dispatch(effGetCurrentMidiProgram, 0, 0, nullptr), -1);

    // Unlike program names, categories have no range check: even -3 is answered with 1 and left in
    // place as the index.
    for (VstInt32 index : {0, 7, -3}) {
        MidiProgramCategory category;
        std::memset(&category, 0x7a, sizeof(category));
        category.thisCategoryIndex = index;
        EXPECT_EQ(host.dispatch(effGetMidiProgramCategory, 0, 0, &category), 1);
        EXPECT_STREQ(category.name, "None");
        EXPECT_EQ(category.parentCategoryIndex, -1);
        EXPECT_EQ(category.flags, 0);
        EXPECT_EQ(category.thisCategoryIndex, index);
    }

    EXPECT_EQ(host.dispatch(effHasMidiProgramsChanged, 0), 0);
    MidiKeyName key;
    std::memset(&key, 0x7a, sizeof(key));
    // An answer of 0 does not mean untouched here: the name is emptied and two fields are cleared,
    // all of which held the fill before.
    EXPECT_EQ(host.dispatch(effGetMidiKeyName, 0, 0, &key), 0);
    EXPECT_EQ(key.keyName[0], 0);
    EXPECT_EQ(key.reserved, 0);
    EXPECT_EQ(key.flags, 0);
}

TEST_F(Identity, BaseAnswersForRequestsTheFrameworkLeavesAlone)
{
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 1);
    EXPECT_EQ(host.dispatch(effGetTailSize), 0);
    EXPECT_EQ(host.dispatch(effSetBypass, 0, 1), 0);
    EXPECT_EQ(host.dispatch(effVendorSpecific, 1, 2), 0);
    EXPECT_EQ(host.dispatch(effGetNumMidiInputChannels), 0);
    EXPECT_EQ(host.dispatch(effGetNumMidiOutputChannels), 0);
    EXPECT_EQ(host.dispatch(effStartProcess), 0);
    EXPECT_EQ(host.dispatch(effStopProcess), 0);
    EXPECT_EQ(host.dispatch(effBeginSetProgram), 1);
    EXPECT_EQ(host.dispatch(effEndSetProgram), 1);
    char text[64] = "0.3";
    // The text is a well-formed number, so the 0 is a refusal of text entry and not a parsing
    // failure.
    EXPECT_EQ(host.dispatch(effString2Parameter, 4, 0, text), 0);
    EXPECT_EQ(host.dispatch(9999), 0) << "an unknown request is answered 0";
}

TEST_F(Identity, EditorRequestsBeforeAWindowExists)
{
    ERect* rect = nullptr;
    // The request takes the address of a pointer, and the plug-in points it at a rectangle of its
    // own. It must be checked for null before the fields are read: 416 wide and 264 high.
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 264);
    EXPECT_EQ(rect->right, 416);
    // A host that idles or closes an editor it never opened gets no crash.
    host.dispatch(effEditIdle);
    host.dispatch(effEditClose);
    host.dispatch(effEditClose);
    host.dispatch(effSetEditKnobMode, 0, 0);
    host.dispatch(effSetEditKnobMode, 0, 2);
    EXPECT_EQ(host.dispatch(effEditKeyDown, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(host.dispatch(effEditKeyUp, 0, 0, nullptr, 0.0f), 0);
    // A parameter change must also work while no editor window is there to show it, and after the
    // stray editor calls above.
    host.setParameter(4, 0.3f);
    EXPECT_FLOAT_EQ(host.getParameter(4), 0.3f);
}

TEST_F(Identity, NoMidiRequestOnResume)
{
    // Takes out what was logged while the instance was opened, so that only calls made during the
    // resume count.
    host.takeCalls();
    host.dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(host.callsOf(audioMasterWantMidi).empty());
}

TEST(Entry, HostWithoutVersionGetsNoInstance)
{
    PluginLibrary library(PluginLibrary::defaultPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    TestHost host;
    // Must be set before opening, because the plug-in asks for the host version while it creates
    // the instance.
    host.versionAnswer = 0;
    EXPECT_EQ(host.open(library), nullptr);
    EXPECT_EQ(library.entry("VSTPluginMain")(nullptr), nullptr) << "no callback at all";
}

TEST(Entry, MainIsTheSameEntryUnderItsOlderName)
{
    PluginLibrary library(PluginLibrary::defaultPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    ASSERT_NE(library.entry("main"), nullptr);
    TestHost host;
    AEffect* effect = host.open(library, "main");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->uniqueID, fourCharCode("ZmVc"));
}

TEST(Entry, RenamedBinaryStillHasItsFactoryPrograms)
{
    namespace fs = std::filesystem;
    std::string original = PluginLibrary::defaultPath();
    // The copy keeps the platform's own extension and stays in the program folder; only the stem
    // differs, so programs that depended on the binary's name would be lost.
    std::string extension = fs::path(original).extension().string();
    fs::path renamed = fs::path(PluginLibrary::programFolder()) / ("Renamed Copy Of Zv" + extension);
    fs::copy_file(original, renamed, fs::copy_options::overwrite_existing);
    {
        // The inner scope unloads the library before the copy is removed, since Windows does not
        // delete a loaded module.
        PluginLibrary library(renamed.string());
        ASSERT_TRUE(library.loaded()) << library.error();
        TestHost host;
        ASSERT_NE(host.open(library), nullptr);
        const char* names[16] = {"Default", "LowTone", "HighTone", "Mix",  "None", "None", "None", "None",
                                 "None",    "None",    "None",     "None", "None", "None", "None", "None"};
        for (int p = 0; p < 16; ++p) {
            char name[64] = {0};
            EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, p, 0, name), 1);
            EXPECT_STREQ(name, names[p]);
        }
        host.dispatch(effSetProgram, 0, 2);
        EXPECT_FLOAT_EQ(host.getParameter(5), 0.82f);
        std::vector<unsigned char> bank = readFactoryBank();
        // 3364 bytes are a 160-byte bank header followed by the 3204-byte chunk. The assertion
        // also keeps the comparison below within the vector.
        ASSERT_EQ(bank.size(), 3364u);
        void* data = nullptr;
        // Undoes the step to program 2 before the chunk is taken. The returned data belongs to the
        // plug-in, so it is compared while the instance lives and is not freed here.
        host.dispatch(effSetProgram, 0, 0);
        ASSERT_EQ(host.dispatch(effGetChunk, 0, 0, &data), 3204);
        EXPECT_EQ(std::memcmp(data, bank.data() + 160, 3204), 0);
    }
    std::error_code ignored;
    // With an error code the removal does not throw, so a failed cleanup does not fail the test.
    fs::remove(renamed, ignored);
}

TEST(Entry, InstancesLiveSideBySide)
{
    PluginLibrary library(PluginLibrary::defaultPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    TestHost first, second;
    ASSERT_NE(first.open(library), nullptr);
    ASSERT_NE(second.open(library), nullptr);
    EXPECT_NE(first.effect, second.effect);
    // Both instances come from one loaded module, so a parameter kept in a global would show up as
    // 0.9 in the second. Closing the first must not disturb the second either.
    first.setParameter(4, 0.9f);
    EXPECT_FLOAT_EQ(first.getParameter(4), 0.9f);
    EXPECT_FLOAT_EQ(second.getParameter(4), 0.5f);
    first.close();
    EXPECT_FLOAT_EQ(second.getParameter(4), 0.5f);
}
