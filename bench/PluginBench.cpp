// The whole plug-in through its processReplacing entry, loaded from the real binary as a host
// loads it: one second of a hummed stereo voice per iteration, reported as a multiple of real time.
#include "TestHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

PluginLibrary& plugin()
{
    static PluginLibrary library(PluginLibrary::defaultPath());
    return library;
}

void processOneSecond(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    if (!plugin().loaded()) {
        state.SkipWithError(("cannot load the plug-in: " + plugin().error()).c_str());
        return;
    }
    TestHost host;
    if (host.open(plugin()) == nullptr) {
        state.SkipWithError("no instance");
        return;
    }
    host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    host.dispatch(effSetBlockSize, 0, block);
    host.dispatch(effMainsChanged, 0, 1);

    // A hummed voice with vibrato, loud enough to open the gate: the detector works all the time.
    std::vector<float> left(rate), right(rate), outLeft(rate), outRight(rate);
    double phase = 0;
    for (int i = 0; i < rate; ++i) {
        double hz = 180.0 * (1.0 + 0.02 * std::sin(2 * 3.14159265358979 * 5.5 * i / rate));
        phase += hz / rate;
        double s = std::sin(2 * 3.14159265358979 * phase) + 0.5 * std::sin(4 * 3.14159265358979 * phase)
                   + 0.25 * std::sin(6 * 3.14159265358979 * phase);
        left[i] = right[i] = static_cast<float>(0.2 * s);
    }
    for (auto _ : state) {
        for (int at = 0; at < rate; at += block) {
            int n = std::min(block, rate - at);
            float* inputs[2] = {left.data() + at, right.data() + at};
            float* outputs[2] = {outLeft.data() + at, outRight.data() + at};
            host.process(inputs, outputs, n);
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    // Seconds of audio per second of processing.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(processOneSecond)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 48000, 96000}, {64, 512, 4096}})
    ->Unit(benchmark::kMillisecond);
