// MIDI through the real binary: the event queue, controller assignments and their INI file.
#include "PluginTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Drives the plug-in with MIDI controller events and watches parameters, output samples and
// automation calls to the host. Events built here are collected in a Batch, handed over by
// effProcessEvents and only queued; they act while a later process call renders, or when the next
// batch arrives. The Midi tests do this through the fixture, while the MidiIni tests load a
// PrivateCopy, whose INI file is read when an instance opens and written when it closes. Hence an
// INI text is written before opening and read back after closing.
VstMidiEvent midi(int deltaFrames, int status, int data1, int data2)
{
    VstMidiEvent event;
    std::memset(&event, 0, sizeof(event));
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

// A batch as a host builds it: a header with room for any number of event pointers.
class Batch {
public:
    void add(const VstMidiEvent& event) { events.push_back(event); }
    // Only the type differs from a normal MIDI event; the size and layout stay the same, so the
    // plug-in has to go by the type to skip it.
    void addSysEx(int deltaFrames)
    {
        VstMidiEvent sysex = midi(deltaFrames, 0xF0, 0x7E, 0x7F);
        sysex.type = kVstSysExType;
        events.push_back(sysex);
    }
    // The result points into this object's two vectors, so it holds only until the next add, the
    // next call of this method or the end of the batch.
    VstEvents* list()
    {
        // VstEvents declares room for just two pointers, so the space for the others has to be
        // added behind it. Zero filling also clears the reserved field.
        storage.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
        VstEvents* header = reinterpret_cast<VstEvents*>(storage.data());
        header->numEvents = static_cast<VstInt32>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            header->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        return header;
    }

private:
    std::vector<VstMidiEvent> events;
    std::vector<char> storage;
};

// A missing file reads as an empty text, so the comparison in the test fails instead of the read.
// With carriage returns dropped, expectations can use plain line feeds on each platform.
std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end()); // Windows writes CRLF
    return s;
}

// Replaces the whole file. Binary mode keeps each byte as given, which the test with junk bytes
// relies on.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The keys stand in parameter order, Vol being 0 and Mix 6. Controller 19 appears three times on
// purpose of the tests below: one message moves parameters 4, 5 and 6.
const char kDefaultIni[] = "[midicc]\nVol=7\nBal=10\nMod=41\nBndRng=14\nSens=19\nColor=19\nMix=19\n";

// A copy of the plug-in under a name of its own, so that its INI file is its own too.
class PrivateCopy {
public:
    // Does not load the binary yet, so a test can put its own INI file in place first. One left by
    // an earlier run is removed, as it would replace the defaults.
    explicit PrivateCopy(const std::string& name)
    {
        fs::path original = PluginLibrary::defaultPath();
        binary = fs::path(PluginLibrary::programFolder()) / (name + original.extension().string());
        ini = fs::path(PluginLibrary::programFolder()) / (name + ".ini");
        fs::copy_file(original, binary, fs::copy_options::overwrite_existing);
        std::error_code ignored;
        fs::remove(ini, ignored);
    }
    // Unloads first, because Windows does not delete a loaded module. A host using this copy must
    // be gone by then, so tests declare it after the copy.
    ~PrivateCopy()
    {
        library.reset();
        std::error_code ignored;
        fs::remove(binary, ignored);
        fs::remove(ini, ignored);
    }
    // Loads on the first call and returns the same library afterwards, so several hosts opened
    // from one copy share one module.
    PluginLibrary& load()
    {
        if (!library)
            library.reset(new PluginLibrary(binary.string()));
        return *library;
    }

    fs::path binary, ini;
    std::unique_ptr<PluginLibrary> library;
};

} // namespace

class Midi : public PluginTest {
protected:
    void send(Batch& batch) { host.dispatch(effProcessEvents, 0, 0, batch.list()); }
    // The batch dies on return, so an event that acts in a later render must have been copied out
    // during the dispatch.
    void sendOne(const VstMidiEvent& event)
    {
        Batch batch;
        batch.add(event);
        send(batch);
    }
    // Makes one process call with a constant level on both inputs and returns the first output
    // only. A nonzero block replaces frames as the count passed on and must not exceed it, since
    // the buffers hold just that many samples.
    std::vector<float> render(int frames, float level = 0.2f, int block = 0)
    {
        std::vector<float> in(frames, level), out0(frames), out1(frames);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        host.process(inputs, outputs, block ? block : frames);
        return out0;
    }
    // Reading does not empty the log, so counts add up until takeCalls is used.
    std::vector<HostCall> automation() { return host.callsOf(audioMasterAutomate); }
};

TEST_F(Midi, ControllerSevenMovesVolAndTheHostHearsIt)
{
    host.takeCalls();
    sendOne(midi(0, 0xB0, 7, 127));
    // 64 frames are less than a full sub-block of 88, yet the event has acted by the time the call
    // returns.
    render(64);
    EXPECT_FLOAT_EQ(host.getParameter(0), 1.0f);
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_FLOAT_EQ(calls[0].opt, 1.0f);

    sendOne(midi(0, 0xB5, 7, 64)); // any channel
    render(64);
    EXPECT_NEAR(host.getParameter(0), 64.0f / 127.0f, 1e-6);
}

// With the default assignments one message gives three automation calls, in parameter order, each
// parameter taking 32/127, about 0.252.
TEST_F(Midi, ControllerNineteenMovesSensColorAndMixInThatOrder)
{
    host.takeCalls();
    sendOne(midi(0, 0xB0, 19, 32));
    render(100);
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(calls[k].index, 4 + k);
        EXPECT_NEAR(host.getParameter(4 + k), 32.0f / 127.0f, 1e-6);
    }
}

TEST_F(Midi, OtherMessagesChangeNothing)
{
    std::vector<float> before;
    for (int i = 0; i < 7; ++i)
        before.push_back(host.getParameter(i));
    std::vector<float> quiet = render(512);
    host.takeCalls();
    Batch batch;
    batch.add(midi(0, 0x90, 60, 100));   // note on
    batch.add(midi(1, 0x80, 60, 0));     // note off
    batch.add(midi(2, 0xE0, 0, 127));    // pitch bend
    batch.add(midi(3, 0xC0, 5, 0));      // program change
    batch.add(midi(4, 0xA0, 60, 50));    // aftertouch
    batch.add(midi(5, 0xD0, 70, 0));     // channel pressure
    batch.add(midi(6, 0xB0, 0, 127));    // controller 0 never acts
    batch.add(midi(7, 0xB0, 0x87, 127)); // controller byte 135 reads as -121: no assignment
    send(batch);
    // Long enough to pass the latest event time, 7, so nothing is still waiting in the queue when
    // the values are compared.
    render(512);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(host.getParameter(i), before[i]) << "parameter " << i;
    EXPECT_TRUE(automation().empty());
    EXPECT_EQ(host.dispatch(effGetProgram), 0);
}

TEST_F(Midi, AnEventActsAfterTheSubBlockItFallsIn)
{
    // With a constant dry input, a zero sample can only come from Vol. The event at frame 10 falls
    // in frames 0 to 87, so 88 is the first silent one.
    host.setParameter(6, 0.0f);    // dry only
    sendOne(midi(10, 0xB0, 7, 0)); // Vol to 0: silence from then on
    std::vector<float> out = render(200);
    for (int i = 0; i < 88; ++i)
        ASSERT_NE(out[i], 0.0f) << "frame " << i;
    for (int i = 88; i < 200; ++i)
        ASSERT_EQ(out[i], 0.0f) << "frame " << i;
}

// The event clock counts the frames since the latest batch, and an event acts after the
// sub-block (88 frames at 44100 Hz) in which the clock reaches its time, also when that time is
// the sub-block's last frame or the first of the next. Blocks rendered before the batch do not
// count.
TEST_F(Midi, AnEventOnASubBlockBoundaryActsAfterThatSubBlock)
{
    host.setParameter(6, 0.0f); // dry only
    // An event acts at the first multiple of 88 that is not below its time, but never before 88:
    // 88 still gives 88, while 89 has to wait for 176.
    struct Case {
        int deltaFrames, firstSilentFrame;
    } cases[] = {{0, 88}, {87, 88}, {88, 88}, {89, 176}, {175, 176}, {176, 176}, {177, 264}};
    for (const Case& c : cases) {
        // The previous case left Vol at 0, which would make the output silent from the first
        // frame.
        host.setParameter(0, 0.5f);
        // 1000 frames are 11 sub-blocks and 32 frames over, yet the expected positions are whole
        // multiples of 88: sub-blocks are counted from the start of each process call.
        render(1000);                             // the clock of the previous batch runs on
        sendOne(midi(c.deltaFrames, 0xB0, 7, 0)); // Vol to 0: silence from then on
        std::vector<float> out = render(352);
        int firstSilent = -1;
        for (int i = 0; i < 352 && firstSilent < 0; ++i)
            if (out[i] == 0.0f)
                firstSilent = i;
        EXPECT_EQ(firstSilent, c.firstSilentFrame) << "event at frame " << c.deltaFrames;
    }
}

// The queue is not sorted; its head holds back what stands behind it. After 88 frames the event
// for 50 is due but waits behind the one for 100. At 176 both are due and act in the order they
// were added.
TEST_F(Midi, EventsWaitInQueueOrder)
{
    host.takeCalls();
    Batch batch;
    batch.add(midi(100, 0xB0, 7, 10));
    batch.add(midi(50, 0xB0, 10, 20)); // behind the first although earlier
    send(batch);
    render(88, 0.2f, 88);
    EXPECT_TRUE(automation().empty());
    render(88, 0.2f, 88); // frame 100 reached in this sub-block
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[1].index, 1);
}

TEST_F(Midi, AnEventBeyondTheBlockIsDispatchedByTheNextBatchFirst)
{
    host.takeCalls();
    sendOne(midi(1000, 0xB0, 7, 127));
    render(512);
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f) << "still queued";
    sendOne(midi(0, 0xB0, 10, 127));
    // Checked before any rendering: the arrival of a batch flushes the old queue at once, however
    // far off its events still are. The new event waits for the render below.
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 1u) << "the waiting event went first, before the new batch was stored";
    EXPECT_EQ(calls[0].index, 0);
    render(100);
    EXPECT_EQ(automation().size(), 2u);
    EXPECT_FLOAT_EQ(host.getParameter(1), 1.0f);
}

// The first block ends at 512, short of 700, and the second reaches 1024. A clock restarted with
// each block would never get there.
TEST_F(Midi, TheClockRunsOnAcrossBlocksWithoutEvents)
{
    sendOne(midi(700, 0xB0, 7, 127));
    render(512);
    EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);
    render(512);
    EXPECT_FLOAT_EQ(host.getParameter(0), 1.0f);
}

TEST_F(Midi, SystemExclusiveEventsAreSkipped)
{
    host.takeCalls();
    Batch batch;
    batch.add(midi(0, 0xB0, 7, 127));
    batch.addSysEx(0);
    batch.add(midi(0, 0xB0, 10, 0));
    send(batch);
    render(100);
    std::vector<HostCall> calls = automation();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[1].index, 1);
}

// Skipped events take no place in the queue of 600.
TEST_F(Midi, SystemExclusiveEventsLeaveTheQueueToTheMidiEvents)
{
    // 650 is more than the queue holds, so if skipped events took places, the controller event
    // behind them would be cut off.
    Batch batch;
    for (int i = 0; i < 650; ++i)
        batch.addSysEx(0);
    batch.add(midi(0, 0xB0, 7, 127));
    send(batch);
    render(100);
    EXPECT_FLOAT_EQ(host.getParameter(0), 1.0f);
}

TEST_F(Midi, ABatchBeyondTheQueueIsCutAt600)
{
    Batch batch;
    for (int i = 0; i < 700; ++i)
        batch.add(midi(0, 0xB0, 7, i % 128));
    send(batch);
    render(100);
    // The last event kept is number 599, with the value 599 - 4 * 128 = 87. Had all 700 been
    // taken, the last value would be 59.
    EXPECT_NEAR(host.getParameter(0), static_cast<float>(599 % 128) / 127.0f, 1e-6);
    EXPECT_EQ(host.callsOf(audioMasterAutomate).size(), 600u);
    // An empty list is still a valid batch and is answered 1, unlike a null pointer.
    VstEvents empty = {};
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, &empty), 1);
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, nullptr), 0) << "no list at all";
}

TEST(MidiIni, NoFileGivesTheDefaultsAndClosingWritesThem)
{
    // The inner block ends the host, and with it the instance, before the file is read; the copy
    // outlives both and removes the file afterwards.
    PrivateCopy copy("ZvIniDefaults");
    {
        TestHost host;
        ASSERT_NE(host.open(copy.load()), nullptr);
        EXPECT_FALSE(fs::exists(copy.ini)) << "read only while the instance lives";
    }
    EXPECT_EQ(readText(copy.ini), kDefaultIni);
}

TEST(MidiIni, AssignmentsComeFromTheFileAndAreWrittenBackInNormalForm)
{
    PrivateCopy copy("ZvIniAssigned");
    // Section and key names are matched regardless of case. Bal and Mix are left out, so they take
    // their defaults 10 and 19.
    writeText(copy.ini,
              "; my controllers\n[MIDICC]\nvol=0\nMod=7\nBndRng=300\nSens=-5\nColor=21\n\n[other]\nkeep=this\n");
    {
        TestHost host;
        ASSERT_NE(host.open(copy.load()), nullptr);
        // Controller 7 now reaches Mod instead of Vol, 14 reaches nothing, 21 reaches Color, and
        // 19 is left to Mix alone. That makes three automation calls, for parameters 2, 5 and 6.
        VstMidiEvent events[4] = {midi(0, 0xB0, 7, 127), midi(0, 0xB0, 14, 127), midi(0, 0xB0, 21, 0),
                                  midi(0, 0xB0, 19, 0)};
        host.takeCalls();
        for (const VstMidiEvent& event : events) {
            Batch batch;
            batch.add(event);
            host.dispatch(effProcessEvents, 0, 0, batch.list());
            std::vector<float> in(100, 0.1f), out(100);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out.data(), out.data()};
            host.process(inputs, outputs, 100);
        }
        EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f) << "Vol=0: no controller";
        EXPECT_FLOAT_EQ(host.getParameter(2), 1.0f) << "Mod=7";
        EXPECT_FLOAT_EQ(host.getParameter(3), 0.0f) << "BndRng=300: no controller";
        EXPECT_FLOAT_EQ(host.getParameter(4), 0.5f) << "Sens=-5 matches nothing";
        EXPECT_FLOAT_EQ(host.getParameter(5), 0.0f) << "Color=21";
        EXPECT_FLOAT_EQ(host.getParameter(6), 0.0f) << "Mix kept its default 19";
        std::vector<HostCall> calls = host.callsOf(audioMasterAutomate);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].index, 2);
        EXPECT_EQ(calls[1].index, 5);
        EXPECT_EQ(calls[2].index, 6);
    }
    // Writing back keeps the comment and the foreign section, adds the keys that were absent and
    // turns the out-of-range 300 into 0, while -5 stays as it was.
    std::string text = readText(copy.ini);
    EXPECT_NE(text.find("; my controllers"), std::string::npos) << text;
    EXPECT_NE(text.find("keep=this"), std::string::npos) << text;
    for (const char* line : {"=0\n", "Mod=7\n", "BndRng=0\n", "Sens=-5\n", "Color=21\n", "Bal=10\n", "Mix=19\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST(MidiIni, SharedControllerMovesInInsertionOrderAndQuantises)
{
    PrivateCopy copy("ZvIniShared");
    // Mod comes first in the file but Vol is moved first, so the order does not follow the lines
    // of the file.
    writeText(copy.ini, "[midicc]\nMod=7\nVol=7\n");
    TestHost host;
    ASSERT_NE(host.open(copy.load()), nullptr);
    host.takeCalls();
    Batch batch;
    batch.add(midi(0, 0xB0, 7, 40));
    host.dispatch(effProcessEvents, 0, 0, batch.list());
    std::vector<float> in(100, 0.1f), out(100);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    host.process(inputs, outputs, 100);
    std::vector<HostCall> calls = host.callsOf(audioMasterAutomate);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].index, 0) << "Vol was inserted first";
    EXPECT_EQ(calls[1].index, 2);
    EXPECT_FLOAT_EQ(calls[1].opt, 40.0f / 127.0f) << "the host hears the value as sent";
    // 40/127 is about 0.315. Five steps lie at 0, 0.25, 0.5, 0.75 and 1, so the parameter reads
    // 0.25 although the automation call carried the unrounded value.
    EXPECT_FLOAT_EQ(host.getParameter(2), 0.25f) << "Mod has five steps";
}

TEST(MidiIni, EditsWhileAnInstanceLivesAreOverwrittenAndSeenByTheNext)
{
    PrivateCopy copy("ZvIniEdited");
    TestHost first;
    ASSERT_NE(first.open(copy.load()), nullptr);
    // The first instance has already read its assignments, so only the second one, opened
    // afterwards, picks up controller 20.
    writeText(copy.ini, "[midicc]\nVol=20\n");
    TestHost second;
    ASSERT_NE(second.open(copy.load()), nullptr);
    for (TestHost* host : {&first, &second}) {
        Batch batch;
        batch.add(midi(0, 0xB0, 20, 127));
        host->dispatch(effProcessEvents, 0, 0, batch.list());
        std::vector<float> in(100, 0.1f), out(100);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), out.data()};
        host->process(inputs, outputs, 100);
    }
    EXPECT_FLOAT_EQ(first.getParameter(0), 0.5f) << "the first instance still answers controller 7";
    EXPECT_FLOAT_EQ(second.getParameter(0), 1.0f);
    // The order matters: each instance writes its own assignments on closing, so the 20 from the
    // second is replaced by the 7 from the first.
    second.close();
    first.close();
    EXPECT_NE(readText(copy.ini).find("Vol=7\n"), std::string::npos) << "the first instance closed last";
}

TEST(MidiIni, BrokenFilesGiveDefaultsWhereTheyCannotBeRead)
{
    PrivateCopy copy("ZvIniBroken");
    // Covers a line without an equals sign, one without a key, a doubled sign, blanks around a
    // number, a hexadecimal form, a number too large for 32 bits and plain letters.
    std::string junk = "[midicc]\nVol\n=5\nBal==3\nMod= 12 \nBndRng=0x1f\nSens=99999999999999\nColor=abc\n";
    // 7919 is odd, so each run of 256 steps yields every byte value once, zero bytes and line ends
    // included. A second section of the same name follows the junk.
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    junk += "\n[midicc]\nMix=3\n";
    writeText(copy.ini, junk);
    {
        TestHost host;
        ASSERT_NE(host.open(copy.load()), nullptr);
        Batch batch;
        batch.add(midi(0, 0xB0, 10, 127));
        batch.add(midi(0, 0xB0, 12, 127));
        host.dispatch(effProcessEvents, 0, 0, batch.list());
        std::vector<float> in(100, 0.1f), out(100);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), out.data()};
        host.process(inputs, outputs, 100);
        EXPECT_FLOAT_EQ(host.getParameter(2), 1.0f) << "Mod= 12 reads as 12";
    }
    // Windows rewrites the line as Mod=12, our own writer keeps the blanks around it.
    std::string text = readText(copy.ini);
    // Removing the blanks lets one expectation match both forms of the line.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EXPECT_NE(text.find("Mod=12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Vol=7\n"), std::string::npos) << "the line without = gave the default" << text;
}
