// Ten minutes of audio through one instance: sung phrases, silence, noise, decaying tails and
// overloads, at the highest and the lowest gate. Every output sample stays finite, within +-1.0
// and clear of denormals; natively, the audio path is also watched for heap allocations.
#include "AllocationCounter.h"
#include "Validator.h"

namespace {

enum class Segment { sung, silence, noise, tail, overload };

} // namespace

TEST(Soak, TenMinutesOfVoiceSilenceAndNoiseAtBothGateEnds)
{
    const double rate = 44100;
    const int block = 512;
    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    long badSamples = 0;
    long audioAllocations = 0;
    for (float sens : {1.0f, 0.0f}) {
        TestHost host;
        ASSERT_NE(host.open(pluginLibrary()), nullptr);
        ++figures().instances;
        host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        host.dispatch(effSetBlockSize, 0, block);
        host.dispatch(effMainsChanged, 0, 1);
        host.setParameter(4, sens);
        host.setParameter(0, 1.0f); // the highest gain: the soft clip does the most work
        Source source(rate, sens > 0.5f ? 11u : 12u);
        const long total = static_cast<long>(rate * 300); // five minutes at each gate
        const double notes[] = {110, 147, 196, 262, 330, 247, 175};
        long done = 0;
        int segmentIndex = 0;
        while (done < total) {
            const Segment kind = static_cast<Segment>(segmentIndex % 5);
            const long length = static_cast<long>(rate * (0.5 + (segmentIndex * 7919 % 40) / 10.0));
            const float level = 0.001f * static_cast<float>(1 + segmentIndex * 37 % 500);
            const double from = notes[segmentIndex % 7], to = notes[(segmentIndex + 3) % 7];
            float tail = 0.4f;
            for (long at = 0; at < length && done < total; at += block) {
                const int n = static_cast<int>(std::min<long>(block, length - at));
                for (int i = 0; i < n; ++i) {
                    float x = 0;
                    const double progress = static_cast<double>(at + i) / length;
                    switch (kind) {
                    case Segment::sung: // a glide from one note to another
                        x = source.hum(from + (to - from) * progress * progress, level * 0.5f + 0.02f);
                        break;
                    case Segment::silence:
                        x = 0;
                        break;
                    case Segment::noise:
                        x = source.noise(level);
                        break;
                    case Segment::tail: // decays through the denormal range into zero
                        tail *= 0.995f;
                        x = tail * std::sin(static_cast<float>(at + i) * 0.03f);
                        break;
                    case Segment::overload:
                        x = source.hum(from, 1.5f);
                        break;
                    }
                    left[i] = x;
                    right[i] = kind == Segment::noise ? source.noise(level) : x;
                }
                float* inputs[2] = {left.data(), right.data()};
                float* outputs[2] = {outLeft.data(), outRight.data()};
                const long before = AllocationCounter::allocationsOnThisThread();
                host.process(inputs, outputs, n);
                audioAllocations += AllocationCounter::allocationsOnThisThread() - before;
                ++figures().blocks;
                figures().seconds += n / rate;
                for (int i = 0; i < n; ++i)
                    for (float y : {outLeft[i], outRight[i]})
                        if (!std::isfinite(y) || std::fabs(y) > 1.0f || std::fpclassify(y) == FP_SUBNORMAL)
                            ++badSamples;
                done += n;
            }
            ++segmentIndex;
        }
    }
    EXPECT_EQ(badSamples, 0);
    // On Linux the plug-in's operator new is this program's, so this sees every allocation the
    // audio path makes; a Windows DLL has its own allocator, and the native run covers that code.
    EXPECT_EQ(audioAllocations, 0) << "heap allocations while blocks ran";
}

TEST(Soak, AllocationWatchSeesTheCallingThread)
{
    long before = AllocationCounter::allocationsOnThisThread();
    int* volatile probe = new int(3);
    delete probe;
    EXPECT_EQ(AllocationCounter::allocationsOnThisThread(), before + 1);
}
