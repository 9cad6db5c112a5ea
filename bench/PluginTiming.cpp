// plugin_timing: the workload of plugin_bench timed by the wall clock in a plain main, for the
// targets that have no Google Benchmark (the Windows builds, run under wine, whose thread
// clock moves in 10 ms steps). The same program built natively gives the figures to compare.
//
//   plugin_timing [REPETITIONS]   (default 9)
//
// Prints, for each rate at 512-frame blocks, the median over the repetitions of the time one
// second of audio takes, in milliseconds.
#include "PluginWorkload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    PluginLibrary library(PluginLibrary::defaultPath());
    for (int rate : {44100, 48000, 96000}) {
        PluginWorkload workload(rate, 512);
        if (!workload.open(library)) {
            std::fprintf(stderr, "plugin_timing: %s\n", workload.error.c_str());
            return 1;
        }
        workload.runSecond(); // warm-up: tables, caches
        std::vector<double> ms;
        for (int r = 0; r < repetitions; ++r) {
            // Whole seconds of audio per sample of the clock, so that a coarse clock still
            // resolves each sample to well under a percent.
            const int seconds = 20;
            const auto start = std::chrono::steady_clock::now();
            for (int s = 0; s < seconds; ++s) {
                workload.runSecond();
            }
            const auto stop = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count() / seconds);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("rate %6d block 512: %.3f ms per second of audio (median of %d)\n", rate, ms[ms.size() / 2],
                    repetitions);
        std::fflush(stdout);
    }
    return 0;
}
