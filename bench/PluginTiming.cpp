// plugin_timing: the workload of plugin_bench timed in a plain main, for the targets that have
// no Google Benchmark (the Windows builds, run under wine). The same program built natively
// gives the figures to compare.
//
//   plugin_timing [REPETITIONS [SECONDS [RATE]]]   (default 9 repetitions of 20 seconds of audio,
//                                                   at 44.1, 48 and 96 kHz)
//
// Prints, for each rate at 512-frame blocks, the median over the repetitions of the time one
// second of audio takes, in milliseconds, by the wall clock and by the thread's processor
// clock. The processor time leaves out the time a busy machine keeps the thread waiting; under
// wine it moves in steps of 10 ms, so each repetition runs many seconds of audio.
#include "PluginWorkload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

namespace {

double threadSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const unsigned long long ticks =
        ((static_cast<unsigned long long>(user.dwHighDateTime) << 32) | user.dwLowDateTime)
        + ((static_cast<unsigned long long>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime);
    return static_cast<double>(ticks) * 1e-7;
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    PluginLibrary library(PluginLibrary::defaultPath());
    std::vector<int> rates = {44100, 48000, 96000};
    if (argc > 3) {
        rates = {std::max(8000, std::atoi(argv[3]))};
    }
    for (int rate : rates) {
        PluginWorkload workload(rate, 512);
        if (!workload.open(library)) {
            std::fprintf(stderr, "plugin_timing: %s\n", workload.error.c_str());
            return 1;
        }
        workload.runSecond(); // warm-up: tables, caches
        std::vector<double> wall, processor;
        for (int r = 0; r < repetitions; ++r) {
            const double startProcessor = threadSeconds();
            const auto start = std::chrono::steady_clock::now();
            for (int s = 0; s < seconds; ++s) {
                workload.runSecond();
            }
            const auto stop = std::chrono::steady_clock::now();
            processor.push_back((threadSeconds() - startProcessor) * 1000.0 / seconds);
            wall.push_back(std::chrono::duration<double, std::milli>(stop - start).count() / seconds);
        }
        std::printf("rate %6d block 512: %.3f ms wall, %.3f ms processor per second of audio (medians of %d)\n", rate,
                    median(wall), median(processor), repetitions);
        std::fflush(stdout);
    }
    return 0;
}
