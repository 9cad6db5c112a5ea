// Hosts and validators create many instances, try every rate and block size, change parameters
// from other threads while audio runs, open the editor mid-stream and move state between
// instances. None of it may crash, hang or produce a sample outside +-1.0.
#include "ParentWindow.h"
#include "Validator.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

// The one set of counters for the whole program, created on first use so that it does not depend
// on the order of static initialisation between files. The counters are plain numbers without a
// lock, so only one thread at a time may run processBlock; the tests with several threads keep it
// to a single one.
ValidatorFigures& figures()
{
    static ValidatorFigures counts;
    return counts;
}

namespace {

// Prints the figures once the program's tests have run.
class FiguresPrinter : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::printf("validator figures: %ld instances, %ld blocks, %.0f s of audio\n", figures().instances,
                    figures().blocks, figures().seconds);
    }
};
// The variable exists only to make the registration run during static initialisation, before the
// tests start. GoogleTest takes ownership of the printer and deletes it.
const ::testing::Environment* const printer = ::testing::AddGlobalTestEnvironment(new FiguresPrinter);

// Counts an instance only when it really opened, so failed loads do not raise the printed figure.
AEffect* openCounted(TestHost& host)
{
    AEffect* effect = host.open(pluginLibrary());
    if (effect)
        ++figures().instances;
    return effect;
}

// Brings an instance to a running state at the given rate and block size. Processing is stopped
// before either is changed and started again last, which is the order a host has to keep.
// sampleRateAnswer must match the rate because processBlock divides by it to count the seconds of
// audio.
void prepare(TestHost& host, float rate, int block)
{
    host.sampleRateAnswer = rate;
    host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    host.dispatch(effSetBlockSize, 0, block);
    host.dispatch(effMainsChanged, 0, 1);
}

} // namespace

TEST(Validator, FiftyInstancesInARowAndEightAtOnce)
{
    ASSERT_TRUE(pluginLibrary().loaded()) << pluginLibrary().error();
    std::vector<float> left(512, 0.1f), right(512, -0.1f);
    for (int round = 0; round < 50; ++round) {
        // Lives for one round only, so each instance is gone before the next one opens.
        TestHost host;
        ASSERT_NE(openCounted(host), nullptr) << "round " << round;
        prepare(host, 44100, 512);
        ASSERT_TRUE(processBlock(host, left, right, 512));
    }
    std::vector<std::unique_ptr<TestHost>> hosts;
    for (int k = 0; k < 8; ++k) {
        hosts.emplace_back(new TestHost);
        ASSERT_NE(openCounted(*hosts.back()), nullptr);
        prepare(*hosts.back(), 48000.0f, 256);
        // A different program for each instance: if they shared state, the last choice, 7, would
        // show up in the others when the programs are read back below.
        hosts.back()->dispatch(effSetProgram, 0, k);
    }
    for (int block = 0; block < 20; ++block)
        for (auto& host : hosts)
            ASSERT_TRUE(processBlock(*host, left, right, 256));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(hosts[k]->dispatch(effGetProgram), k) << "instances keep their own state";
    // Destroyed out of creation order.
    for (int k : {3, 0, 7, 5, 1, 6, 2, 4})
        hosts[k].reset();
}

TEST(Validator, EveryRateWithHostBlocksFromOneTo8192)
{
    const float rates[] = {8000, 22050, 32000, 44100, 48000, 50000, 50001, 88200, 96000, 192000, 384000};
    const int blocks[] = {1, 64, 441, 512, 4096, 8192};
    for (float rate : rates) {
        for (int block : blocks) {
            // A fresh instance for each pairing of rate and block size, 66 in all, so nothing
            // carries over from the pairing before.
            TestHost host;
            ASSERT_NE(openCounted(host), nullptr);
            prepare(host, rate, block);
            Source source(rate, 1);
            // 0.4 s of audio: at 44100 Hz that is 17640 frames, which blocks of 8192 split into
            // 8192, 8192 and a short last one of 1256.
            const int frames = static_cast<int>(rate * 0.4f);
            std::vector<float> output;
            for (int at = 0; at < frames; at += block) {
                int n = std::min(block, frames - at);
                std::vector<float> left(n), right(n);
                for (int i = 0; i < n; ++i)
                    left[i] = right[i] = source.hum(200.0, 0.3f);
                ASSERT_TRUE(processBlock(host, left, right, n, &output)) << rate << " Hz, blocks of " << block;
            }
            // Where the detector's range holds a 200 Hz voice, the tone is there by now.
            if (rate >= 22050 && rate <= 192000) {
                double energy = 0;
                // Only the second half is measured, which leaves out the start-up before the tone
                // sets in. The check is on the RMS of the left channel, since processBlock
                // collects only that one.
                for (std::size_t i = output.size() / 2; i < output.size(); ++i)
                    energy += output[i] * output[i];
                EXPECT_GT(std::sqrt(energy / (output.size() / 2)), 0.01) << rate << " Hz, blocks of " << block;
            }
        }
    }
}

TEST(Validator, ParameterChangesFromOtherThreadsWhileAudioRuns)
{
    TestHost host;
    ASSERT_NE(openCounted(host), nullptr);
    prepare(host, 44100, 256);
    std::atomic<bool> running{true};
    std::atomic<long> changes{0};
    // A host automation thread, and a user-interface thread reading what it shows.
    std::thread automation([&] {
        std::mt19937 random(3);
        while (running) {
            // Values run from -0.5 to 1.5 on purpose. The display thread expects every value it
            // reads back to lie within 0 to 1, so out-of-range settings must be limited before
            // they can be seen.
            host.setParameter(static_cast<VstInt32>(random() % 7),
                              std::uniform_real_distribution<float>(-0.5f, 1.5f)(random));
            ++changes;
        }
    });
    std::thread display([&] {
        while (running) {
            for (int i = 0; i < 7; ++i) {
                float value = host.getParameter(i);
                EXPECT_TRUE(value >= 0.0f && value <= 1.0f);
                host.text(effGetParamDisplay, i);
            }
        }
    });
    // The audio thread also gets a stream of MIDI controllers, which change parameters there.
    Source source(44100, 2);
    // A bad block ends the loop through this flag instead of an ASSERT, because returning early
    // would destroy threads that are still joinable, and that terminates the program.
    bool clean = true;
    for (int block = 0; block < 800 && clean; ++block) {
        VstMidiEvent event;
        std::memset(&event, 0, sizeof(event));
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.deltaFrames = block % 256;
        // A control change on the first MIDI channel. Even blocks send controller 7 and odd ones
        // 19, with values running through 0 to 127: block 130 sends controller 7 with value 2.
        event.midiData[0] = static_cast<char>(0xB0);
        event.midiData[1] = static_cast<char>(block % 2 ? 19 : 7);
        event.midiData[2] = static_cast<char>(block % 128);
        // An event list with room for exactly one entry. It points at the event on this stack
        // frame, so both have to live until the dispatch returns.
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[1];
        } batch{1, 0, {reinterpret_cast<VstEvent*>(&event)}};
        host.dispatch(effProcessEvents, 0, 0, &batch);
        std::vector<float> left(256), right(256);
        for (int i = 0; i < 256; ++i)
            left[i] = right[i] = source.hum(180.0, 0.3f);
        clean = processBlock(host, left, right, 256);
    }
    // Both threads use host and the atomics by reference, so they must be stopped and joined
    // before the test returns.
    running = false;
    automation.join();
    display.join();
    EXPECT_TRUE(clean);
    // Shows that the automation thread really ran alongside the audio; without it the test could
    // pass with no overlap at all.
    EXPECT_GT(changes.load(), 0);
}

TEST(Validator, EditorOpenedAndClosedWhileProcessing)
{
    TestHost host;
    ASSERT_NE(openCounted(host), nullptr);
    prepare(host, 48000, 512);
    ParentWindow parent;
    std::atomic<bool> running{true};
    // Atomic because the audio thread writes it while the main thread owns the test. It only ever
    // goes from true to false, so one bad block is remembered to the end.
    std::atomic<bool> clean{true};
    std::thread audio([&] {
        Source source(48000, 4);
        int block = 0;
        while (running) {
            std::vector<float> left(512), right(512);
            for (int i = 0; i < 512; ++i)
                left[i] = right[i] = source.hum(220.0, 0.25f);
            // Every eighth block moves a parameter from the audio thread, so the open editor has
            // changes to follow: block 8 sets 0.08 and block 104 sets 0.04.
            if (++block % 8 == 0)
                host.setParameter(6, static_cast<float>(block % 100) / 100.0f); // shown on the editor
            if (!processBlock(host, left, right, 512))
                clean = false;
        }
    });
    for (int round = 0; round < 40; ++round) {
        // EXPECT rather than ASSERT, since leaving the test here would skip the join of the audio
        // thread.
        EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, parent.handle()), 1) << "round " << round;
        for (int idle = 0; idle < 3; ++idle) {
            host.dispatch(effEditIdle);
            parent.pump();
        }
        // Set while the editor is still open and closed straight after, with no idle between, so a
        // pending update meets the closing editor.
        host.setParameter(4, static_cast<float>(round) / 40.0f);
        host.dispatch(effEditClose);
        parent.pump();
    }
    running = false;
    audio.join();
    EXPECT_TRUE(clean);
}

TEST(Validator, StateMovesBetweenInstancesForEveryProgram)
{
    TestHost source, target;
    ASSERT_NE(openCounted(source), nullptr);
    ASSERT_NE(openCounted(target), nullptr);
    // The fixed seed makes the same values come up in each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int p = 0; p < 16; ++p) {
        source.dispatch(effSetProgram, 0, p);
        for (int i = 0; i < 7; ++i)
            source.setParameter(i, std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        char name[32];
        std::snprintf(name, sizeof(name), "Take %d", p);
        source.dispatch(effSetProgramName, 0, 0, name);
    }
    source.dispatch(effSetProgram, 0, 9);
    void* data = nullptr;
    VstIntPtr size = source.dispatch(effGetChunk, 0, 0, &data);
    // Copied at once, because the memory belongs to the plug-in and a later effGetChunk may reuse
    // it.
    std::vector<char> bank(static_cast<char*>(data), static_cast<char*>(data) + size);
    // Puts both instances on program 9 before the bank is loaded, so the current program is the
    // same on both sides when the chunks are compared.
    target.dispatch(effSetProgram, 0, 9);
    ASSERT_EQ(target.dispatch(effSetChunk, 0, size, bank.data()), 1);
    void* restored = nullptr;
    // The sizes must agree before memcmp runs, as it reads bank.size() bytes from the restored
    // chunk.
    ASSERT_EQ(target.dispatch(effGetChunk, 0, 0, &restored), size);
    EXPECT_EQ(std::memcmp(restored, bank.data(), bank.size()), 0) << "the bank comes back byte for byte";
    for (int p = 0; p < 16; ++p) {
        source.dispatch(effSetProgram, 0, p);
        target.dispatch(effSetProgram, 0, p);
        EXPECT_EQ(target.text(effGetProgramName), source.text(effGetProgramName));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(target.getParameter(i), source.getParameter(i)) << "program " << p << " parameter " << i;
        // One program alone, as hosts save presets.
        void* single = nullptr;
        // Index 1 asks for the current program alone, where 0 above asked for the whole bank.
        VstIntPtr singleSize = source.dispatch(effGetChunk, 1, 0, &single);
        std::vector<char> preset(static_cast<char*>(single), static_cast<char*>(single) + singleSize);
        TestHost fresh;
        ASSERT_NE(openCounted(fresh), nullptr);
        // Loads the preset into a slot other than its own, since 15 - p never equals p: program 3
        // goes into slot 12. The values must follow the current program, not the number they were
        // saved under.
        fresh.dispatch(effSetProgram, 0, 15 - p);
        ASSERT_EQ(fresh.dispatch(effSetChunk, 1, singleSize, preset.data()), 1);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(fresh.getParameter(i), source.getParameter(i)) << "program " << p << " parameter " << i;
    }
}
