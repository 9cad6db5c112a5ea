// Parameter changes shown on the controls, the open/close lifecycle, and the hand-over between
// a parameter change on another thread and close.
#include "EditorFixture.h"

#include <atomic>
#include <thread>

using namespace VSTGUI;

namespace {

TEST_F(EditorTest, HostChangeWhileOpenShowsAtTheNextIdle)
{
    openWith(0.5f, 0.5f, 0.5f);
    plugin->setParameter(6, 0.97f);
    EXPECT_FLOAT_EQ(knob(6)->getValue(), 0.97f);
    // openWith drew frame 15 for 0.5. setParameter changes the control's value at once but leaves
    // the picture alone until idle, which then draws frame 30 (0.97 x 31 = 30.07).
    EXPECT_TRUE(showsFrame(kVisibleKnobs[2].rect, 15)); // stored, not yet drawn
    editor->idle();
    EXPECT_TRUE(showsFrame(kVisibleKnobs[2].rect, 30));
}

TEST_F(EditorTest, HostChangeWhileClosedShowsAtTheNextOpen)
{
    openWith(0.5f, 0.5f, 0.5f);
    editor->close();
    EXPECT_EQ(frame(), nullptr);
    // With no frame there is no control to update, so the value lives only in the plug-in; the
    // next open builds the knob from it.
    plugin->setParameter(6, 0.2f);
    editor->idle();
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_FLOAT_EQ(knob(6)->getValue(), 0.2f);
    editor->idle();
    EXPECT_TRUE(showsFrame(kVisibleKnobs[2].rect, 6));
}

TEST_F(EditorTest, ControlShowsTheStoredValueNotTheOneGiven)
{
    ASSERT_TRUE(editor->open(nullptr));
    // The steps are 0.25 apart, so 0.3 is stored as 0.25, and the control must follow the stored
    // value. In the same way 1.7 is limited to 1.0 below.
    plugin->setParameter(2, 0.3f); // Mod: five steps
    EXPECT_FLOAT_EQ(records[2].control->getValue(), 0.25f);
    plugin->setParameter(4, 1.7f);
    EXPECT_FLOAT_EQ(knob(4)->getValue(), 1.0f);
}

TEST_F(EditorTest, IndexOutsideTheTableIsIgnored)
{
    ASSERT_TRUE(editor->open(nullptr));
    std::vector<float> before;
    for (int i = 0; i < kParamCount; ++i)
        before.push_back(records[i].control->getValue());
    // Calls the editor directly, with the first index past the end, a negative one and the largest
    // 32-bit one. The values are compared exactly afterwards, so a stray write to any control
    // shows up.
    editor->setParameter(7, 0.9f);
    editor->setParameter(-1, 0.9f);
    editor->setParameter(0x7FFFFFFF, 0.9f);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(records[i].control->getValue(), before[static_cast<std::size_t>(i)]);
}

TEST_F(EditorTest, RepeatedAndOutOfOrderRequestsAreHarmless)
{
    editor->close(); // never opened
    editor->idle();
    editor->setParameter(4, 0.1f);
    EXPECT_FALSE(editor->onKeyDown(0, VKEY_UP, 0));
    ASSERT_TRUE(editor->open(nullptr));
    ASSERT_TRUE(editor->open(nullptr)); // again, without a close: the first frame goes
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getNbViews(), kParamCount);
    // The records must point to the controls of the second frame; a pointer left from the first
    // would refer to a control that went with it.
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(records[i].control->getFrame(), frame());
    editor->idle();
    editor->close();
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(records[i].control, nullptr);
    editor->idle();
}

TEST_F(EditorTest, ParameterChangesFromAnotherThreadWhileOpeningAndClosing)
{
    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    std::thread automation([&] {
        // As the audio thread would: the plug-in's setter calls the editor after storing.
        for (unsigned i = 0; !stop.load(); ++i) {
            // The 0.0 is not what the parameters hold. Since the editor shows the stored value,
            // the last loop can still expect each control to equal its parameter.
            editor->setParameter(static_cast<VstInt32>(i % kParamCount), 0.0f);
            changes.fetch_add(1);
        }
    });
    for (int cycle = 0; cycle < 2000; ++cycle) {
        ASSERT_TRUE(editor->open(nullptr));
        // Draws on every hundredth cycle, 20 times in 2000, so drawing also meets the other
        // thread's changes.
        if (cycle % 100 == 0)
            editor->idle();
        editor->close();
    }
    stop.store(true);
    // The thread uses stop, changes and the editor by reference, so it has to end before they go
    // away and before the final comparison.
    automation.join();
    // Shows that the other thread really made changes; without any, the cycles would have tested
    // nothing.
    EXPECT_GT(changes.load(), 0);
    ASSERT_TRUE(editor->open(nullptr));
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(records[i].control->getValue(), plugin->getParameter(i));
}

} // namespace
