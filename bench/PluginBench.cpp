// The whole plug-in through its processReplacing entry, loaded from the real binary as a host
// loads it: one second of a hummed stereo voice per iteration, reported as a multiple of real
// time. Where aubio is installed, every iteration also runs aubio's "yinfft" pitch detector
// (window 2048, hop 220) over the same second, timed apart, and `per_yinfft` is the plug-in's
// time divided by aubio's: both measured side by side, so the ratio holds from machine to
// machine where the absolute times do not. Both are timed by the thread's processor clock, so
// that time the thread spends waiting for a busy machine's cores counts for neither.
#include "PluginWorkload.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#ifdef ZV_BENCH_AUBIO
#include <aubio/aubio.h>
#endif

namespace {

PluginLibrary& plugin()
{
    static PluginLibrary library(PluginLibrary::defaultPath());
    return library;
}

#ifdef ZV_BENCH_AUBIO
// aubio's yinfft over one second, fed in hops as a host would.
class YinFft {
public:
    YinFft(int rate, const std::vector<float>& audio)
        : audio_(audio), pitch_(new_aubio_pitch("yinfft", 2048, kHop, static_cast<uint_t>(rate))), in_(new_fvec(kHop)),
          out_(new_fvec(1))
    {}
    ~YinFft()
    {
        del_fvec(out_);
        del_fvec(in_);
        del_aubio_pitch(pitch_);
    }
    YinFft(const YinFft&) = delete;
    YinFft& operator=(const YinFft&) = delete;

    void runSecond()
    {
        const size_t hops = audio_.size() / kHop;
        for (size_t h = 0; h < hops; ++h) {
            for (int i = 0; i < kHop; ++i) {
                in_->data[i] = audio_[h * kHop + static_cast<size_t>(i)];
            }
            aubio_pitch_do(pitch_, in_, out_);
        }
        benchmark::DoNotOptimize(out_->data);
        benchmark::ClobberMemory();
    }

private:
    static constexpr int kHop = 220;
    const std::vector<float>& audio_;
    aubio_pitch_t* pitch_;
    fvec_t* in_;
    fvec_t* out_;
};
#endif

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void processOneSecond(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    PluginWorkload workload(rate, block);
    if (!workload.open(plugin())) {
        state.SkipWithError(workload.error.c_str());
        return;
    }
#ifdef ZV_BENCH_AUBIO
    const std::vector<float> mono = hummedSecond(rate);
    YinFft yin(rate, mono);
    double yinSeconds = 0.0;
#endif
    double ownSeconds = 0.0;
    for (auto _ : state) {
        const double start = threadSeconds();
        workload.runSecond();
        benchmark::DoNotOptimize(workload.output());
        benchmark::ClobberMemory();
        const double own = threadSeconds() - start;
        ownSeconds += own;
        state.SetIterationTime(own);
#ifdef ZV_BENCH_AUBIO
        const double yinStart = threadSeconds();
        yin.runSecond();
        yinSeconds += threadSeconds() - yinStart;
#endif
    }
    // Seconds of audio per second of processing.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) / ownSeconds);
#ifdef ZV_BENCH_AUBIO
    state.counters["yinfft_ms"] = benchmark::Counter(1000.0 * yinSeconds / static_cast<double>(state.iterations()));
    state.counters["per_yinfft"] = benchmark::Counter(ownSeconds / yinSeconds);
#endif
}

} // namespace

BENCHMARK(processOneSecond)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 48000, 96000}, {64, 512, 4096}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
