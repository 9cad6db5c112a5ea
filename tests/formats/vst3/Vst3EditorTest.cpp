// The VST 3 view in a real host window (Xvfb natively, wine under Xvfb for Windows): attached to
// the window, idled the platform's way, it shows exactly the pixels of the VST 2.4 editor in the
// same state, and it leaves the window when removed.
#include "TestHost.h"
#include "TestWindow.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <set>

using namespace vst3;

namespace {

constexpr int kWidth = 416;
constexpr int kHeight = 264;

} // namespace

TEST(Vst3EditorTest, ViewInTheHostsWindowShowsTheVst2EditorsPixels)
{
    Vst3Module module(Vst3Module::defaultPath());
    ASSERT_TRUE(module.loaded()) << module.error();
    PluginLibrary vst2(PluginLibrary::defaultPath());
    ASSERT_TRUE(vst2.loaded()) << vst2.error();

    TestWindow vst2Window(20, 20, kWidth, kHeight), vst3Window(40 + kWidth, 20, kWidth, kHeight);
    ASSERT_TRUE(vst2Window.valid() && vst3Window.valid()) << "no display: run under xvfb-run";

    TestHost host;
    ASSERT_NE(host.open(vst2), nullptr);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, vst2Window.parent()), 1);

    Vst3Instance plugin(module);
    ASSERT_TRUE(plugin.ok());
    IPlugView* view = plugin.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(plugin.controller->createView("editor"), nullptr); // one view at a time
    HostFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(vst3Window.parent(), ZV_VST3_WINDOW_TYPE), kResultOk);
    EXPECT_TRUE(vst3Window.hasChild());
    EXPECT_NE(view->attached(vst3Window.parent(), ZV_VST3_WINDOW_TYPE), kResultOk); // already there

    // The same state in both, then both idled: the VST 2.4 editor by its host's idle request, the
    // view by the host's run-loop timer (Linux) or its own timer (Windows).
    const std::pair<int, float> values[] = {{4, 0.8f}, {5, 0.15f}, {6, 0.6f}};
    for (const auto& value : values) {
        host.setParameter(value.first, value.second);
        plugin.controller->setParamNormalized(value.first, value.second);
    }
    for (int round = 0; round < 20; ++round) {
        host.dispatch(effEditIdle);
        frame.fireTimers();
        vst2Window.pump();
        vst3Window.pump();
    }
    std::vector<std::uint32_t> expected = vst2Window.captureChild(), shown = vst3Window.captureChild();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kWidth * kHeight));
    ASSERT_EQ(shown.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        wrong += shown[i] != expected[i];
    EXPECT_EQ(wrong, 0);
    // Not a blank window compared with another: the picture has its many colours.
    EXPECT_GT(std::set<std::uint32_t>(shown.begin(), shown.end()).size(), 50u);

    // A drag up on the Sens knob, in both: the VST 3 host hears one gesture through its
    // component handler, and both editors end on the same value.
    plugin.handler.take();
    host.takeCalls();
    vst2Window.dragUp(52, 68, 100);
    vst3Window.dragUp(52, 68, 100);
    for (int round = 0; round < 40; ++round) {
        host.dispatch(effEditIdle);
        frame.fireTimers();
        vst2Window.pump();
        vst3Window.pump();
    }
    std::vector<HandlerCall> calls = plugin.handler.take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, 'b');
    EXPECT_EQ(calls.back().kind, 'e');
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].id, 4u) << i;
        if (i > 0 && i + 1 < calls.size()) {
            EXPECT_EQ(calls[i].kind, 'p') << i;
        }
    }
    EXPECT_GT(plugin.controller->getParamNormalized(4), 0.8);
    EXPECT_EQ(plugin.controller->getParamNormalized(4), host.getParameter(4));
    EXPECT_EQ(calls[calls.size() - 2].value, host.getParameter(4));

    // A key: the view hands it on as the VST 2.4 key request does (VST 3's key codes are VST
    // 2.4's: 14 is the down arrow), to the knob the drag left focused, in both editors alike.
    const double dragged = plugin.controller->getParamNormalized(4);
    const int down = 14;
    EXPECT_EQ(view->onKeyDown(0, down, 0), kResultTrue);
    EXPECT_EQ(host.dispatch(effEditKeyDown, 0, down, nullptr, 0.0f), 1);
    EXPECT_LT(plugin.controller->getParamNormalized(4), dragged);
    EXPECT_EQ(plugin.controller->getParamNormalized(4), host.getParameter(4));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    vst3Window.pump();
    EXPECT_FALSE(vst3Window.hasChild());
    view->setFrame(nullptr);
    view->release();
    host.dispatch(effEditClose);
    host.close();
}
