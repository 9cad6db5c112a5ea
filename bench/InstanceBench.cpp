// What an instance costs before its editor opens, loaded from the real binary as a host loads it:
// the time to make one (entry point, effOpen, resume) and the heap it holds, and what the first
// editor adds (the pictures, decoded once for the process) beside each open editor's own frame.
//
// Heap is counted twice: the bytes handed out by operator new (the allocation counter of the
// tests) and, with glibc, every byte malloc holds in use, which also sees C code (libpng, stdio).
#include "AllocationCounter.h"
#include "TestHost.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

PluginLibrary& plugin()
{
    static PluginLibrary library(PluginLibrary::defaultPath());
    return library;
}

long mallocInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return static_cast<long>(mallinfo2().uordblks);
#else
    return 0;
#endif
}

// Entry point, effOpen and resume: what a host does to have a working instance.
bool makeInstance(TestHost& host)
{
    if (host.open(plugin()) == nullptr)
        return false;
    host.dispatch(effOpen);
    host.dispatch(effMainsChanged, 0, 1);
    return true;
}

void instanceCreation(benchmark::State& state)
{
    if (!plugin().loaded()) {
        state.SkipWithError(("cannot load the plug-in: " + plugin().error()).c_str());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<TestHost> host(new TestHost);
        if (!makeInstance(*host)) {
            state.SkipWithError("no instance");
            return;
        }
        state.PauseTiming();
        host.reset(); // effClose, not timed
        state.ResumeTiming();
    }
}
BENCHMARK(instanceCreation)->Unit(benchmark::kMillisecond);

// Eight instances made; then one editor opened and closed; then all eight editors open.
void heapPerInstance(benchmark::State& state)
{
    constexpr int kInstances = 8;
    if (!plugin().loaded()) {
        state.SkipWithError(("cannot load the plug-in: " + plugin().error()).c_str());
        return;
    }
    double perInstanceNew = 0, perInstanceMalloc = 0, sharedPictures = 0, perOpenEditor = 0;
    for (auto _ : state) {
        long newBefore = AllocationCounter::liveBytes(), mallocBefore = mallocInUse();
        std::vector<std::unique_ptr<TestHost>> hosts;
        for (int i = 0; i < kInstances; ++i) {
            hosts.emplace_back(new TestHost);
            if (!makeInstance(*hosts.back())) {
                state.SkipWithError("no instance");
                return;
            }
        }
        long newMade = AllocationCounter::liveBytes(), mallocMade = mallocInUse();
        perInstanceNew = static_cast<double>(newMade - newBefore) / kInstances;
        perInstanceMalloc = static_cast<double>(mallocMade - mallocBefore) / kInstances;

        // The first editor decodes the pictures for every instance; they stay after its close.
        hosts[0]->dispatch(effEditOpen);
        hosts[0]->dispatch(effEditClose);
        long newShared = AllocationCounter::liveBytes();
        sharedPictures = static_cast<double>(newShared - newMade);

        for (auto& host : hosts)
            host->dispatch(effEditOpen);
        perOpenEditor = static_cast<double>(AllocationCounter::liveBytes() - newShared) / kInstances;
        for (auto& host : hosts)
            host->dispatch(effEditClose);
        hosts.clear(); // the last instance gone: the pictures too
    }
    state.counters["new_bytes_per_instance"] = perInstanceNew;
    state.counters["heap_bytes_per_instance"] = perInstanceMalloc;
    state.counters["shared_picture_bytes"] = sharedPictures;
    state.counters["bytes_per_open_editor"] = perOpenEditor;
}
BENCHMARK(heapPerInstance)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
