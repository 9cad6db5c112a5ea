// The toolkit knob: linear and circular dragging, modifier changes mid-drag, the default click,
// wheel and keys, when a change counts; and the filmstrip knob's own frame choice.
#include "CAnimKnob.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CKnob.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

constexpr float kRadians = 0.0174532925f;
const CRect kKnobRect(20, 20, 60, 60); // 40 x 40, centre (40, 40)
constexpr long kTag = 3;

class KnobTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        knob = new CKnob(kKnobRect, &listener, kTag, nullptr, nullptr);
        frame->addView(knob, kKnobRect, true);
        // Angles run counter-clockwise from the right. Value v lies at -135 - 270v degrees: 0 at
        // the lower left, 0.5 at -270, which is the top, and 1 at -405, the same direction as -45,
        // at the lower right.
        knob->setStartAngle(-135 * kRadians);
        knob->setRangeAngle(-270 * kRadians);
        knob->setValue(0.5f);
        knob->setDefaultValue(0.25f);
        knob->setWheelInc(0.05f);
        frame->idle(); // drawn once: clean
    }

    // Presses at the centre, moves by each step in turn with its buttons, releases.
    struct Step {
        // Relative to the point before it, so steps add up: two of (0, -10) end 20 pixels above
        // the centre.
        int dx, dy;
        long buttons;
    };
    void drag(long pressButtons, std::initializer_list<Step> steps)
    {
        CPoint at(40, 40);
        frame->onMouseDown(at, pressButtons);
        for (const Step& step : steps) {
            at.offset(step.dx, step.dy);
            frame->onMouseMoved(at, step.buttons);
        }
        frame->onMouseUp(at, 0);
    }
    std::vector<VstInt32> editOpcodes() const
    {
        std::vector<VstInt32> opcodes;
        for (const RecordedCall& call : recordedCalls()) {
            EXPECT_EQ(call.index, kTag);
            opcodes.push_back(call.opcode);
        }
        return opcodes;
    }

    CKnob* knob = nullptr;
};

TEST_F(KnobTest, LinearDragFollowsTravelRightAndUp)
{
    struct Case {
        const char* what;
        long buttons;
        int dx, dy;
        float expected;
    } cases[] = {
        {"150 up: half the range of 300 pixels", kLButton, 0, -150, 1.0f},
        {"further up stays at the maximum", kLButton, 0, -400, 1.0f},
        {"60 right", kLButton, 60, 0, 0.7f},
        {"right and down cancel", kLButton, 30, 30, 0.5f},
        {"300 down reaches the minimum", kLButton, 0, 300, 0.0f},
        {"Shift: 300 x zoom factor 1.5", kLButton | kShift, 0, -150, 0.5f + 150.0f / 450.0f},
    };
    // Each case leaves its value behind, so the start is set back to 0.5 every time. The travel
    // comes in two moves, the second taking whatever the halving left; 60 right gives 0.5 + 60 /
    // 300 = 0.7.
    for (const Case& c : cases) {
        knob->setValue(0.5f);
        drag(c.buttons, {{c.dx / 2, c.dy / 2, c.buttons}, {c.dx - c.dx / 2, c.dy - c.dy / 2, c.buttons}});
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-6f) << c.what;
    }
}

TEST_F(KnobTest, ChangingModifiersMidDragShiftsTheEntrySoTheKnobDoesNotJump)
{
    CPoint at(40, 40);
    frame->onMouseDown(at, kLButton);
    frame->onMouseMoved(at.offset(0, -30), kLButton);
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f);
    // The scale goes from 300 to 450 pixels for the range while the pointer rests. Measured from
    // the old entry, the 30 pixels so far would drop to 0.5 + 30 / 450, about 0.567; moving the
    // entry keeps 0.6, and the next 45 pixels add 45 / 450 = 0.1.
    frame->onMouseMoved(at, kLButton | kShift); // Shift pressed, pointer still
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f);
    frame->onMouseMoved(at.offset(0, -45), kLButton | kShift); // 450 pixels per range now
    EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6f);
    // Back at 300 pixels for the range, the whole 75 from the press would give 0.75, so the entry
    // has to move again to hold 0.7.
    frame->onMouseMoved(at, kLButton); // Shift released
    EXPECT_NEAR(knob->getValue(), 0.7f, 1e-6f);
    frame->onMouseMoved(at.offset(0, -30), kLButton);
    EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6f);
    frame->onMouseUp(at, 0);
}

TEST_F(KnobTest, GestureIsOneEditWithChangesInside)
{
    // Three moves of 10 pixels add 30 / 300 = 0.1. The host sees one begin and one end around
    // them, however often the listener hears of a new value.
    drag(kLButton, {{0, -10, kLButton}, {0, -10, kLButton}, {0, -10, kLButton}});
    std::vector<VstInt32> opcodes = editOpcodes();
    ASSERT_EQ(opcodes.size(), 2u);
    EXPECT_EQ(opcodes.front(), audioMasterBeginEdit);
    EXPECT_EQ(opcodes.back(), audioMasterEndEdit);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_NEAR(listener.values.back(), 0.6f, 1e-6f);
}

TEST_F(KnobTest, ControlClickSetsTheDefaultAsOneEditAndDoesNotDrag)
{
    frame->onMouseDown(CPoint(40, 40), kLButton | kControl);
    EXPECT_FALSE(frame->isTracking());
    frame->onMouseMoved(CPoint(40, 0), kLButton | kControl);
    frame->onMouseUp(CPoint(40, 0), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(editOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterEndEdit}));

    // At the default already: an edit without a change.
    frame->idle();
    // Both logs are emptied so that only the second click counts. The host still gets its begin
    // and end, while the listener hears nothing because 0.25 stays 0.25.
    listener.values.clear();
    recordedCalls().clear();
    frame->onMouseDown(CPoint(40, 40), kLButton | kControl);
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(editOpcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterEndEdit}));
}

TEST_F(KnobTest, OnlyControlAloneMeansDefault)
{
    // With Shift added the press drags at 450 pixels for the range, so 45 pixels add 0.1 to 0.5. A
    // default click would have left 0.25.
    drag(kLButton | kControl | kShift, {{0, -45, kLButton | kControl | kShift}});
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f); // a fine drag instead
}

TEST_F(KnobTest, ModifierClickTakenByTheListenerDoesNothingElse)
{
    listener.takeModifierClicks = 1;
    // Had the knob acted on these two, the first would have set 0.25 and the second added 50 /
    // 450. The host must not see an edit begin either.
    drag(kLButton | kControl, {{0, -50, kLButton | kControl}});
    drag(kLButton | kShift, {{0, -50, kLButton | kShift}});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(recordedCalls().empty());
    // Without modifiers the listener is not asked.
    drag(kLButton, {{0, -30, kLButton}});
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f);
}

TEST_F(KnobTest, OnlyTheLeftButtonStartsADrag)
{
    drag(kRButton, {{0, -100, kRButton}});
    drag(kMButton, {{0, -100, kMButton}});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(KnobTest, CircularModeFollowsThePointerAngleAndAltSwapsModes)
{
    editor->setKnobMode(kCircularMode);
    // The expected value is the angle travelled from the start, divided by 270 degrees. Right is
    // 225 degrees on, which gives 5/6. The 90 degrees at the bottom belong to no value, so a point
    // there goes to the closer end.
    struct Case {
        CPoint at;
        float expected;
    } cases[] = {
        {CPoint(40, 10), 0.5f},        // top
        {CPoint(10, 40), 1.0f / 6.0f}, // left: 45 of 270 degrees
        {CPoint(70, 40), 5.0f / 6.0f}, // right
        {CPoint(20, 60), 0.0f},        // lower left: the start
        {CPoint(60, 60), 1.0f},        // lower right: the end
        {CPoint(38, 70), 0.0f},        // in the gap, nearer the start
        {CPoint(42, 70), 1.0f},        // in the gap, nearer the end
    };
    for (const Case& c : cases) {
        knob->setValue(0.3f);
        frame->onMouseDown(CPoint(40, 40), kLButton);
        frame->onMouseMoved(c.at, kLButton);
        frame->onMouseUp(c.at, 0);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5f) << c.at.h << "," << c.at.v;
    }
    // Alt: linear for this drag.
    knob->setValue(0.5f);
    drag(kLButton | kAlt, {{0, -30, kLButton | kAlt}});
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6f);

    // And the other way round in linear mode.
    editor->setKnobMode(kLinearMode);
    // The value is still 0.6 from the drag before. A linear drag of 30 up would give 0.7, so 0.5
    // shows that the angle was used.
    frame->onMouseDown(CPoint(40, 40), kLButton | kAlt);
    frame->onMouseMoved(CPoint(40, 10), kLButton | kAlt);
    frame->onMouseUp(CPoint(40, 10), 0);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5f);
}

TEST_F(KnobTest, HandlePointTracksTheValueOnTheCircle)
{
    // Points are relative to the knob's own top left corner and rounded to whole pixels: 20 + 20
    // cos(-135 degrees) is 5.86 and becomes 6, where cutting off the fraction would give 5.
    struct Case {
        float value;
        CPoint point;
    } cases[] = {
        {0.0f, CPoint(6, 34)}, // 20 + 20 cos(-135 degrees), 20 - 20 sin(-135 degrees)
        {0.5f, CPoint(20, 0)},       {1.0f, CPoint(34, 34)}, {1.0f / 6.0f, CPoint(0, 20)}, // -180 degrees
        {1.0f / 3.0f, CPoint(6, 6)},                                                       // -225 degrees
    };
    for (const Case& c : cases) {
        knob->setValue(c.value);
        CPoint point;
        knob->valueToPoint(point);
        EXPECT_EQ(point, c.point) << c.value;
    }
}

TEST_F(KnobTest, WheelAndArrowKeysStepByTheWheelIncrement)
{
    frame->onWheel(CPoint(40, 40), 1.0f, 0);
    EXPECT_NEAR(knob->getValue(), 0.55f, 1e-6f);
    // With Shift the step is a tenth of the increment, so -2 notches take off 2 x 0.005 = 0.01 and
    // 0.55 becomes 0.54.
    frame->onWheel(CPoint(40, 40), -2.0f, kShift);
    EXPECT_NEAR(knob->getValue(), 0.54f, 1e-6f);
    EXPECT_EQ(listener.values.size(), 2u); // the toolkit knob's wheel reports without an edit
    EXPECT_TRUE(recordedCalls().empty());

    frame->onMouseDown(CPoint(40, 40), kLButton); // gives the knob the keys
    frame->onMouseUp(CPoint(40, 40), 0);
    recordedCalls().clear();
    struct Case {
        unsigned char virt, modifier;
        float change;
    } cases[] = {
        {VKEY_UP, 0, 0.05f},
        {VKEY_RIGHT, 0, 0.05f},
        {VKEY_DOWN, 0, -0.05f},
        {VKEY_LEFT, 0, -0.05f},
        {VKEY_UP, MODIFIER_SHIFT, 0.005f},
    };
    for (const Case& c : cases) {
        knob->setValue(0.5f);
        VstKeyCode key;
        key.virt = c.virt;
        key.modifier = c.modifier;
        EXPECT_EQ(frame->onKeyDown(key), 1);
        EXPECT_NEAR(knob->getValue(), 0.5f + c.change, 1e-6f);
    }
    VstKeyCode other;
    other.character = 'a';
    EXPECT_EQ(frame->onKeyDown(other), -1);
    // A step of 0.05 from here would reach 1.04, so the value has to stop at the maximum.
    knob->setValue(0.99f);
    VstKeyCode up;
    up.virt = VKEY_UP;
    frame->onKeyDown(up);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
}

TEST_F(KnobTest, KnobModeIsOneSettingForTheProcess)
{
    AudioEffect otherEffect(&recordingHost, 1, 1);
    AEffGUIEditor* other = new AEffGUIEditor(&otherEffect);
    // Set through the second editor and read through the class: the mode belongs to no single
    // editor, and a change made by one holds for the others. The test ends in linear mode, which
    // the linear drag tests count on.
    other->setKnobMode(kCircularMode);
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kCircularMode);
    editor->setKnobMode(kLinearMode);
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);
}

// A strip of n frames of 10 x 10 pixels, frame k filled with colour 0xFF0000kk.
CBitmap* numberedStrip(int frames)
{
    // The frame number goes into the low byte, so one pixel is enough to tell up to 256 frames
    // apart. The caller gets the bitmap's one reference and has to forget it.
    CPixelBuffer strip(10, 10 * frames);
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < 10; ++x)
            strip.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y / 10);
    return new CBitmap(strip);
}

class AnimKnobTest : public ToolkitTest {};

TEST_F(AnimKnobTest, ToolkitFrameIsValueTimesFramesLessOneAndDirtyFollowsTheHandle)
{
    CBitmap* strip = numberedStrip(31);
    CRect size(10, 10, 20, 20);
    CAnimKnob* knob = new CAnimKnob(size, &listener, 0, 31, 10, strip);
    strip->forget();
    frame->addView(knob);
    EXPECT_TRUE(knob->isTypeOf("CAnimKnob") && knob->isTypeOf("CKnob") && knob->isTypeOf("CControl")
                && knob->isTypeOf("CView"));
    EXPECT_FALSE(knob->isTypeOf("CFrame"));
    // The frame is value x 30 with the fraction cut off: 0.97 gives 29.1 and 0.999 gives 29.97,
    // both frame 29, so the last frame needs the full value 1.
    struct Case {
        float value;
        std::uint32_t frameShown;
    } cases[] = {{0.0f, 0}, {0.5f, 15}, {0.97f, 29}, {0.999f, 29}, {1.0f, 30}};
    for (const Case& c : cases) {
        knob->setValue(c.value);
        frame->draw(knob);
        EXPECT_EQ(frame->getPicture().pixel(15, 15), 0xFF000000u | c.frameShown) << c.value;
        EXPECT_FALSE(knob->isDirty());
    }
    // Inverted, the strip is read from its other end, so value 0 shows frame 30, which is 0x1E in
    // the low byte.
    knob->setInverseBitmap(true);
    knob->setValue(0.0f);
    frame->draw(knob);
    EXPECT_EQ(frame->getPicture().pixel(15, 15), 0xFF00001Eu);

    // A 10-pixel knob's handle moves a pixel only after a few hundredths of the range.
    knob->setInverseBitmap(false);
    knob->setValue(0.5f);
    frame->draw(knob);
    knob->setValue(0.51f);
    EXPECT_FALSE(knob->isDirty());
    // The comparison is with the handle as last drawn, not as last set: nothing is drawn between
    // 0.6 and the return to 0.5, yet the knob is clean again.
    knob->setValue(0.6f);
    EXPECT_TRUE(knob->isDirty());
    knob->setValue(0.5f); // back where it was drawn
    EXPECT_FALSE(knob->isDirty());
    // An explicit request holds even though the handle has not moved since the last draw.
    knob->setDirty(true);
    EXPECT_TRUE(knob->isDirty());
}

} // namespace
