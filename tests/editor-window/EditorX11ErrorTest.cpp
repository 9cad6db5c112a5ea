// X errors of the editor never end the host: an open in a window that does not exist answers 0,
// a parent destroyed under the open editor leaves idle and close harmless, and the plug-in goes
// on working (audio, parameters, a later open in a good window). The host's own error handler
// stays in place and sees its own errors only, also while editors on other threads make their
// X calls. Runs under Xvfb, through the real binary's dispatcher.
#include "TestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 416;
constexpr int kHeight = 264;

// The host's own connection, kept for the whole program (see EditorX11Test.cpp).
Display* hostDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The host's error handler: counts the errors it is given and whose connection they came on.
std::atomic<int> hostErrors{0};
std::atomic<int> foreignErrors{0}; // errors of a connection that is not the host's
int hostHandler(Display* display, XErrorEvent*)
{
    ++hostErrors;
    if (display != hostDisplay())
        ++foreignErrors;
    return 0;
}

void* asParent(Window window)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

// A window id the server never gave out: far above the ids of any connection's range.
constexpr Window kBogusWindow = 0x7FFFFFF0;

class EditorX11ErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = hostDisplay();
        ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
        previousHandler = XSetErrorHandler(hostHandler);
        hostErrors = 0;
        foreignErrors = 0;
        library.reset(new PluginLibrary(PluginLibrary::defaultPath()));
        ASSERT_TRUE(library->loaded()) << library->path() << ": " << library->error();
        ASSERT_NE(host.open(*library), nullptr);
    }

    void TearDown() override
    {
        if (host.effect != nullptr)
            host.dispatch(effEditClose);
        host.close();
        for (Window window : parents)
            XDestroyWindow(display, window);
        XSync(display, False);
        XSetErrorHandler(previousHandler);
    }

    Window makeParent()
    {
        Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        parents.push_back(window);
        return window;
    }

    Window childOf(Window window)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display, False);
        if (XQueryTree(display, window, &root, &up, &children, &count) && count > 0)
            found = children[0];
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // Expose events for the editor's child, queued on its connection ahead of the news that the
    // window is gone: the editor draws into a window that no longer exists.
    void queueExposes(Window child)
    {
        for (int i = 0; i < 3; ++i) {
            XEvent event{};
            event.xexpose.type = Expose;
            event.xexpose.window = child;
            event.xexpose.width = kWidth;
            event.xexpose.height = kHeight;
            XSendEvent(display, child, False, ExposureMask, &event);
        }
        XSync(display, False);
    }

    void idle(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            host.dispatch(effEditIdle);
    }

    // The host's handler is still the one installed and still gets the host's own errors.
    ::testing::AssertionResult hostHandlerInPlace()
    {
        XErrorHandler current = XSetErrorHandler(hostHandler);
        if (current != hostHandler)
            return ::testing::AssertionFailure() << "the host's error handler was replaced";
        int before = hostErrors;
        XWindowAttributes attributes;
        XGetWindowAttributes(display, kBogusWindow, &attributes);
        XSync(display, False);
        if (hostErrors != before + 1)
            return ::testing::AssertionFailure() << "the host's own error did not reach its handler";
        hostErrors = before;
        return ::testing::AssertionSuccess();
    }

    // Audio still comes out and parameters still move.
    ::testing::AssertionResult pluginWorks()
    {
        host.dispatch(effMainsChanged, 0, 1);
        host.setParameter(6, 0.75f);
        if (std::fabs(host.getParameter(6) - 0.75f) > 1e-6f)
            return ::testing::AssertionFailure() << "Mix did not take 0.75";
        std::vector<float> left(512), right(512), outLeft(512, 9.0f), outRight(512, 9.0f);
        for (int i = 0; i < 512; ++i)
            left[i] = right[i] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265 * 220.0 * i / 44100.0));
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        host.process(inputs, outputs, 512);
        for (int i = 0; i < 512; ++i)
            if (!(std::fabs(outLeft[i]) <= 1.0f) || !(std::fabs(outRight[i]) <= 1.0f))
                return ::testing::AssertionFailure() << "sample " << i << " not written or outside 1.0";
        return ::testing::AssertionSuccess();
    }

    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
    std::unique_ptr<PluginLibrary> library;
    TestHost host;
    std::vector<Window> parents;
};

TEST_F(EditorX11ErrorTest, OpenInAWindowThatDoesNotExistAnswersZeroAndThePluginGoesOn)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(kBogusWindow)), 0) << "attempt " << attempt;
        idle(3); // nothing open: harmless
        host.dispatch(effEditClose);
    }
    EXPECT_EQ(hostErrors, 0) << "the editor's errors reached the host's handler";
    EXPECT_TRUE(hostHandlerInPlace());
    EXPECT_TRUE(pluginWorks());

    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, kWidth);
    EXPECT_EQ(rect->bottom, kHeight);
    Window parent = makeParent();
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(parent)), 1);
    idle(5);
    EXPECT_NE(childOf(parent), 0u);
    host.dispatch(effEditClose);
    EXPECT_EQ(childOf(parent), 0u);
    EXPECT_EQ(hostErrors, 0);
}

TEST_F(EditorX11ErrorTest, ParentDestroyedUnderTheOpenEditorLeavesIdleAndCloseHarmless)
{
    Window parent = makeParent();
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(parent)), 1);
    idle(5);
    Window child = childOf(parent);
    ASSERT_NE(child, 0u);

    queueExposes(child);
    XDestroyWindow(display, parent); // the host's window goes, and the editor's child with it
    XSync(display, False);
    parents.clear();
    for (int round = 0; round < 10; ++round) {
        host.setParameter(4 + round % 3, static_cast<float>(round) / 10.0f); // redrawn at the idle
        idle(2);
    }
    host.dispatch(effEditClose);
    host.dispatch(effEditClose);
    EXPECT_EQ(hostErrors, 0) << "the editor's errors reached the host's handler";
    EXPECT_TRUE(hostHandlerInPlace());
    EXPECT_TRUE(pluginWorks());

    Window second = makeParent();
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(second)), 1);
    idle(5);
    EXPECT_NE(childOf(second), 0u);
}

// A host that installed no handler of its own: Xlib's default one ends the process on any
// error that reaches it, so the editor's errors must never get there.
TEST(EditorX11DefaultHandler, BadParentsDoNotEndAHostWithoutAHandlerOfItsOwn)
{
    Display* display = hostDisplay();
    ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
    XErrorHandler previous = XSetErrorHandler(nullptr); // Xlib's default
    PluginLibrary library(PluginLibrary::defaultPath());
    ASSERT_TRUE(library.loaded()) << library.path() << ": " << library.error();
    TestHost host;
    ASSERT_NE(host.open(library), nullptr);
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(kBogusWindow)), 0);
    host.dispatch(effEditIdle);
    host.dispatch(effEditClose);

    Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, asParent(parent)), 1);
    for (int i = 0; i < 5; ++i)
        host.dispatch(effEditIdle);
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &up, &children, &count) && count == 1);
    Window child = children[0];
    XFree(children);
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = child;
    expose.xexpose.width = kWidth;
    expose.xexpose.height = kHeight;
    XSendEvent(display, child, False, ExposureMask, &expose); // drawn after the window is gone
    XDestroyWindow(display, parent);
    XSync(display, False);
    host.setParameter(5, 0.1f);
    for (int i = 0; i < 3; ++i)
        host.dispatch(effEditIdle);
    host.dispatch(effEditClose);
    host.close();
    XSetErrorHandler(previous);
}

// Editors on four threads open, idle and close in real windows, some of them in windows that
// do not exist, while the host's thread makes failing X calls of its own: each error reaches the
// handler it belongs to.
TEST_F(EditorX11ErrorTest, EditorsOnSeveralThreadsAndTheHostsOwnErrors)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::vector<std::unique_ptr<TestHost>> hosts;
    std::vector<Window> windows;
    for (int i = 0; i < kThreads; ++i) {
        hosts.emplace_back(new TestHost);
        ASSERT_NE(hosts.back()->open(*library), nullptr);
        windows.push_back(makeParent());
    }
    std::atomic<bool> done{false};
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            TestHost& h = *hosts[static_cast<std::size_t>(i)];
            for (int round = 0; round < kRounds && faults[i].empty(); ++round) {
                bool bogus = round % 5 == 4;
                VstIntPtr answer = h.dispatch(effEditOpen, 0, 0, asParent(bogus ? kBogusWindow : windows[i]));
                if (answer != (bogus ? 0 : 1))
                    faults[i] = "open answered " + std::to_string(answer) + " in round " + std::to_string(round);
                h.setParameter(4 + round % 3, static_cast<float>(round % 10) / 10.0f);
                for (int idle = 0; idle < 3; ++idle)
                    h.dispatch(effEditIdle);
                h.dispatch(effEditClose);
            }
        });
    int own = 0;
    std::thread hostThread([&] {
        // The host's calls on its own connection, each failing: its handler must get every one.
        while (!done) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, kBogusWindow, &attributes);
            XSync(display, False);
            ++own;
            usleep(200);
        }
    });
    for (std::thread& t : threads)
        t.join();
    done = true;
    hostThread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(faults[i], "") << "thread " << i;
    EXPECT_GT(own, 0);
    EXPECT_EQ(hostErrors, own);
    EXPECT_EQ(foreignErrors, 0) << "errors of the editor's connections reached the host's handler";
    EXPECT_TRUE(hostHandlerInPlace());
    for (auto& h : hosts)
        h->close();
}

} // namespace
