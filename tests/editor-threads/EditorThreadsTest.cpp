// Hosts that drive the editors of several instances from several threads: eight instances of the
// real binary, each opened, idled and closed through the dispatcher on a thread of its own, round
// after round, while that thread also moves a parameter. The instances share what the process
// holds once (the decoded pictures); every few rounds all instances are closed and made anew, so
// the first opens of a fresh process-wide state race each other too.
//
// The parent window: a real window of the editor's thread on Windows; none elsewhere, where the
// editor then draws in memory only (the X11 window under threads is the X11 test's part).
#include "ParentWindow.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kGenerations = 4;

// Rounds per thread and generation: thousands natively; fewer where every call is slower (real
// windows, which the Windows builds get, and the sanitizers), still enough for the threads to
// overlap all the time.
#if defined(__SANITIZE_THREAD__)
constexpr int kSanitizedRounds = 50;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizedRounds = 150;
#else
constexpr int kSanitizedRounds = 0;
#endif

int roundsPerThread()
{
    if (kSanitizedRounds != 0)
        return kSanitizedRounds;
    ParentWindow probe;
    return probe.handle() != nullptr ? 150 : 600;
}

PluginLibrary& pluginLibrary()
{
    static PluginLibrary library(PluginLibrary::defaultPath());
    return library;
}

// One editor thread's work: what went wrong, if anything, as text.
std::string driveEditor(TestHost& host, int thread)
{
    // The host's window the editor opens in, made and pumped on the editor's thread.
    ParentWindow parent;
    const int rounds = roundsPerThread();
    for (int round = 0; round < rounds; ++round) {
        ERect* rect = nullptr;
        if (host.dispatch(effEditGetRect, 0, 0, &rect) != 1 || rect == nullptr || rect->right != 416
            || rect->bottom != 264)
            return "editor rectangle wrong in round " + std::to_string(round);
        if (host.dispatch(effEditOpen, 0, 0, parent.handle()) != 1)
            return "open refused in round " + std::to_string(round);
        host.setParameter(4 + thread % 3, static_cast<float>(round % 11) / 10.0f);
        for (int idle = 0; idle < 2; ++idle) {
            host.dispatch(effEditIdle);
            parent.pump();
        }
        host.dispatch(effEditClose);
        parent.pump();
    }
    return std::string();
}

TEST(EditorThreads, EightInstancesOpenIdleAndCloseTheirEditorsOnEightThreads)
{
    ASSERT_TRUE(pluginLibrary().loaded()) << pluginLibrary().path() << ": " << pluginLibrary().error();
    for (int generation = 0; generation < kGenerations; ++generation) {
        std::vector<std::unique_ptr<TestHost>> hosts;
        for (int i = 0; i < kThreads; ++i) {
            hosts.emplace_back(new TestHost);
            ASSERT_NE(hosts.back()->open(pluginLibrary()), nullptr);
            ASSERT_TRUE(hosts.back()->effect->flags & effFlagsHasEditor);
        }
        std::vector<std::string> faults(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // All threads start together, so the first opens of the generation meet.
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                faults[i] = driveEditor(*hosts[i], i);
            });
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i)
            EXPECT_EQ(faults[i], "") << "thread " << i << ", generation " << generation;
        // Parameters still reach the instances and the editors left them working.
        for (int i = 0; i < kThreads; ++i) {
            hosts[i]->setParameter(6, 0.25f);
            EXPECT_FLOAT_EQ(hosts[i]->getParameter(6), 0.25f);
        }
    }
}

} // namespace
