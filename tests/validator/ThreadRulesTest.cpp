// A host should change the sample rate and the block size, and suspend, only while processing
// is stopped. Some do it from another thread while blocks run. The plug-in must not crash or
// produce a sample outside +-1.0 then, and must follow the host again once it keeps the rules.
#include "Validator.h"

#include <atomic>
#include <thread>

namespace {

TEST(ThreadRules, RateBlockSizeAndSuspendFromAnotherThreadWhileBlocksRun)
{
    TestHost host;
    ASSERT_NE(host.open(pluginLibrary()), nullptr);
    ++figures().instances;
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host.dispatch(effSetBlockSize, 0, 1024);
    host.dispatch(effMainsChanged, 0, 1);

    std::atomic<bool> running{true};
    std::atomic<long> changes{0};
    std::thread control([&] {
        // The analysis window moves between 2048 and 4096 samples with most of these steps.
        const float rates[] = {44100.0f, 96000.0f, 8000.0f, 192000.0f, 48000.0f, 384000.0f, 22050.0f, 88200.0f};
        for (long k = 0; running; ++k) {
            host.dispatch(effSetSampleRate, 0, 0, nullptr, rates[k % 8]);
            host.dispatch(effSetBlockSize, 0, 64 << (k % 6));
            if (k % 4 == 0) {
                host.dispatch(effMainsChanged, 0, 0);
                host.dispatch(effMainsChanged, 0, 1);
            }
            ++changes;
        }
    });
    Source source(96000, 4);
    bool clean = true;
    int blocks = 0;
    for (; blocks < 4000 && clean; ++blocks) {
        const int frames = 1 + (blocks * 97) % 1024;
        std::vector<float> left(frames), right(frames);
        for (int i = 0; i < frames; ++i)
            left[i] = right[i] = source.hum(190.0, 0.4f);
        clean = processBlock(host, left, right, frames);
    }
    running = false;
    control.join();
    EXPECT_TRUE(clean) << "block " << blocks;
    EXPECT_GT(changes.load(), 0);

    // Back to the rules: the last rate set while stopped is the one in force, and a hummed tone
    // gives the buzz again.
    host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(effMainsChanged, 0, 1);
    host.setParameter(6, 1.0f); // Mix: the buzz alone
    Source voice(44100, 5);
    std::vector<float> output;
    for (int block = 0; block < 200; ++block) {
        std::vector<float> left(441), right(441);
        for (int i = 0; i < 441; ++i)
            left[i] = right[i] = voice.hum(190.0, 0.4f);
        ASSERT_TRUE(processBlock(host, left, right, 441, &output));
    }
    double energy = 0;
    for (std::size_t i = output.size() / 2; i < output.size(); ++i)
        energy += output[i] * output[i];
    EXPECT_GT(std::sqrt(energy / static_cast<double>(output.size() / 2)), 0.01) << "the buzz follows the voice";
}

} // namespace
