// User gestures on the knobs, as the host hears them.
#include "EditorFixture.h"

using namespace VSTGUI;

namespace {

// Centres of the rectangles in kVisibleKnobs: Sens spans 32 to 72 across and 48 to 88 down, so its
// middle is 52,68. The points are written out separately, so moving a knob there means moving its
// point here.
const CPoint kSens(52, 68), kColor(116, 68), kMix(204, 68);

// A gesture on one parameter: a begin, automated changes of that parameter only, an end.
void expectOneEdit(const std::vector<HostEdit>& edits, int index, float lastValue)
{
    // Three edits are the least a changing gesture can have, and the check keeps front(), back()
    // and size() - 2 valid below. A failure here leaves only this helper; the calling test runs
    // on.
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit);
    for (const HostEdit& edit : edits)
        EXPECT_EQ(edit.index, index);
    for (std::size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate) << i;
    EXPECT_NEAR(edits[edits.size() - 2].value, lastValue, 1e-6f);
}

TEST_F(EditorTest, DraggingUpwardsRaisesToTheMaximumAndStaysThere)
{
    openWith(0.5f, 0.5f, 0.5f);
    CPoint at = kColor;
    // Ten moves of 15 pixels add up in the point to 150, just enough to go from 0.5 to 1.0. The
    // three further moves push 30 pixels past the top and must not change the value.
    frame()->onMouseDown(at, kLButton);
    for (int step = 0; step < 10; ++step)
        frame()->onMouseMoved(at.offset(0, -15), kLButton);
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 1.0f);
    for (int step = 0; step < 3; ++step)
        frame()->onMouseMoved(at.offset(0, -10), kLButton);
    frame()->onMouseUp(at, 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 1.0f);
    EXPECT_FLOAT_EQ(knob(5)->getValue(), 1.0f);

    std::vector<HostEdit> edits = takeEdits();
    expectOneEdit(edits, 5, 1.0f);
    // Index 0 is the begin edit and index 1 the first automated value, so comparing starts at 2
    // and stops before the end edit. Equal neighbours are allowed.
    for (std::size_t i = 2; i + 1 < edits.size(); ++i)
        EXPECT_GE(edits[i].value, edits[i - 1].value);
}

TEST_F(EditorTest, ShiftDragIsFiveTimesFiner)
{
    openWith(0.5f, 0.5f, 0.5f);
    frame()->onMouseDown(kSens, kLButton | kShift);
    // 150 pixels raise the value by 0.5 in a plain drag, so with Shift they give a fifth of that:
    // 0.5 becomes 0.6.
    frame()->onMouseMoved(CPoint(kSens.h, kSens.v - 150), kLButton | kShift);
    frame()->onMouseUp(CPoint(kSens.h, kSens.v - 150), 0);
    EXPECT_NEAR(plugin->getParameter(4), 0.6f, 1e-6f);
    expectOneEdit(takeEdits(), 4, 0.6f);
}

TEST_F(EditorTest, ControlClickRestoresTheDefaultAsOneAutomatedChange)
{
    openWith(0.5f, 0.5f, 0.8f);
    frame()->onMouseDown(kMix, kLButton | kControl);
    frame()->onMouseUp(kMix, 0);
    std::vector<HostEdit> edits = takeEdits();
    ASSERT_EQ(edits.size(), 3u);
    expectOneEdit(edits, 6, 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(6), 0.5f);

    // Already at the default: an edit with no change.
    editor->idle();
    frame()->onMouseDown(kMix, kLButton | kControl);
    frame()->onMouseUp(kMix, 0);
    edits = takeEdits();
    // With the value already at 0.5 no automated change lies between begin and end, so
    // expectOneEdit, which wants at least three edits, can't be used.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(edits[1].opcode, audioMasterEndEdit);
}

TEST_F(EditorTest, WheelNotchIsOneEditAndFineStepsWaitUntilTheHandleMoves)
{
    openWith(0.5f, 0.5f, 0.5f);
    // One plain notch adds 0.05; with Shift it adds a tenth of that.
    frame()->onWheel(kSens, 1.0f, 0);
    std::vector<HostEdit> edits = takeEdits();
    ASSERT_EQ(edits.size(), 3u);
    expectOneEdit(edits, 4, 0.55f);
    EXPECT_NEAR(plugin->getParameter(4), 0.55f, 1e-6f);

    editor->idle();
    frame()->onWheel(kSens, 1.0f, kShift); // 0.005: the handle point stays
    EXPECT_TRUE(takeEdits().empty());
    // The control already holds the fine step while the parameter keeps its old value, so the two
    // differ until the handle moves. The small step is kept, not lost, which is why the next one
    // reaches 0.56.
    EXPECT_NEAR(knob(4)->getValue(), 0.555f, 1e-6f);
    EXPECT_NEAR(plugin->getParameter(4), 0.55f, 1e-6f);
    frame()->onWheel(kSens, 1.0f, kShift); // 0.01 in all: now it moves
    expectOneEdit(takeEdits(), 4, 0.56f);
    EXPECT_NEAR(plugin->getParameter(4), 0.56f, 1e-6f);
}

TEST_F(EditorTest, ArrowKeysFromTheHostStepTheClickedKnob)
{
    openWith(0.5f, 0.5f, 0.5f);
    // The click decides which knob the arrow keys step. Its own edits are thrown away by
    // takeEdits, so the key's gesture is checked alone.
    frame()->onMouseDown(kColor, kLButton);
    frame()->onMouseUp(kColor, 0);
    takeEdits();
    EXPECT_EQ(plugin->dispatcher(effEditKeyDown, 0, VKEY_UP, nullptr, 0.0f), 1);
    EXPECT_NEAR(plugin->getParameter(5), 0.55f, 1e-6f);
    expectOneEdit(takeEdits(), 5, 0.55f);
    editor->idle(); // drawn: a step back to the old point now counts as a change
    EXPECT_TRUE(editor->onKeyDown(0, VKEY_LEFT, 0));
    EXPECT_NEAR(plugin->getParameter(5), 0.5f, 1e-6f);
    EXPECT_FALSE(editor->onKeyDown('x', 0, 0));
}

TEST_F(EditorTest, HiddenControlsNeverTakeTheMouse)
{
    openWith(0.5f, 0.5f, 0.5f);
    // The hidden controls have empty rectangles at the origin, so these points lie on it and just
    // to either side. Moving and releasing after the refused press shows that no control holds on
    // to the mouse.
    for (CPoint at : {CPoint(0, 0), CPoint(1, 1), CPoint(-1, -1)}) {
        EXPECT_EQ(frame()->onMouseDown(at, kLButton), kMouseEventNotHandled);
        frame()->onMouseMoved(CPoint(at.h, at.v - 100), kLButton);
        frame()->onMouseUp(CPoint(at.h, at.v - 100), 0);
        EXPECT_FALSE(frame()->onWheel(at, 1.0f, 0));
    }
    EXPECT_TRUE(takeEdits().empty());
}

} // namespace
