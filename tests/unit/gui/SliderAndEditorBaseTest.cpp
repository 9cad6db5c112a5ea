// The vertical slider, and the editor base's own duties.
#include "CBitmap.h"
#include "CVerticalSlider.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

class SliderTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        CPixelBuffer backgroundPixels(100, 80);
        // Each pixel holds its own position, y in green and x in blue: (35, 20) is 0xFF001423. A
        // copy from a wrong offset therefore shows up as a different colour.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                backgroundPixels.row(y)[x] =
                    0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
        background = new CBitmap(backgroundPixels);
        handle = new CBitmap(CPixelBuffer(10, 5, 0xFFFFFFFFu));
        frame->setBackground(background);
        // Travel of the handle's top edge: 10 (maximum) to 10 + 50 - 5 - 1 = 54 (minimum).
        slider = new CVerticalSlider(CRect(30, 10, 40, 60), &listener, 2, 10, 54, handle, background, CPoint(30, 10));
        // Gives up the test's own reference once the slider has the bitmap. background keeps its
        // reference until TearDown, because the tests still read its pixels.
        handle->forget();
        frame->addView(slider);
        slider->setValue(0.0f);
    }
    void TearDown() override
    {
        ToolkitTest::TearDown();
        background->forget();
    }

    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CVerticalSlider* slider = nullptr;
};

TEST_F(SliderTest, HandleShowsTheValueOverTheBackgroundBeneath)
{
    // The top edge follows 54 - value * 44, so 0.5 gives 54 - 22 = 32. Each value differs from the
    // one set before it, so every setValue leaves something to redraw.
    struct Case {
        float value;
        int handleTop;
    } cases[] = {{1.0f, 10}, {0.5f, 32}, {0.0f, 54}};
    frame->getPicture(); // drawn at 0 first
    for (const Case& c : cases) {
        slider->setValue(c.value);
        EXPECT_TRUE(slider->isDirty());
        frame->idle();
        EXPECT_FALSE(slider->isDirty());
        const CPixelBuffer& picture = frame->getPicture();
        // Covers the slider's whole height, so rows the handle has just left must show the
        // background again.
        for (int y = 10; y < 60; ++y) {
            bool onHandle = y >= c.handleTop && y < c.handleTop + 5;
            std::uint32_t expected = onHandle ? 0xFFFFFFFFu : background->getPixels().pixel(35, y);
            ASSERT_EQ(picture.pixel(35, y), expected) << c.value << " row " << y;
        }
    }
}

TEST_F(SliderTest, DragMovesTheHandleWithThePointer)
{
    // The grip offset of 56 - 54 = 2 holds for the whole drag: the pointer at 34 puts the top at
    // 32, and (54 - 32) / 44 = 0.5.
    frame->onMouseDown(CPoint(35, 56), kLButton);  // on the handle at the bottom, 2 pixels into it
    frame->onMouseMoved(CPoint(35, 34), kLButton); // handle top to 32: the middle
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-6f);
    // The top would land at -22 here; it stops at 10, the end of the travel, which is the maximum.
    frame->onMouseMoved(CPoint(35, -20), kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    frame->onMouseUp(CPoint(35, -20), 0);
    // recordingHost logs every opcode except idle, so a count of two means the moves sent the host
    // nothing, and that a release outside the slider still ends the edit.
    ASSERT_EQ(recordedCalls().size(), 2u);
    EXPECT_EQ(recordedCalls()[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(recordedCalls()[1].opcode, audioMasterEndEdit);
    EXPECT_EQ(recordedCalls()[1].index, 2);
}

TEST_F(SliderTest, EmptySliderCoversNoPixelAndTakesNoMouse)
{
    CVerticalSlider* hidden =
        new CVerticalSlider(CRect(0, 0, 0, 0), &listener, 5, 0, -1, nullptr, background, CPoint(0, 0));
    frame->addView(hidden);
    // A copy, so that it keeps the old pixels while the frame may redraw its own picture.
    CPixelBuffer before = frame->getPicture();
    hidden->setValue(1.0f);
    frame->idle();
    EXPECT_FALSE(hidden->isDirty());
    // The fixture's slider starts at x 30, so the empty one is the only slider that could wrongly
    // answer at this point.
    EXPECT_EQ(frame->getViewAt(CPoint(0, 0)), nullptr);
    for (int i = 0; i < 100 * 80; ++i)
        ASSERT_EQ(frame->getPicture().data()[i], before.data()[i]);
    EXPECT_FLOAT_EQ(hidden->getValue(), 1.0f);
}

class EditorBaseTest : public ToolkitTest {};

TEST_F(EditorBaseTest, RectIsOpenAndEditsReachTheHost)
{
    ERect* rect = nullptr;
    EXPECT_TRUE(editor->getRect(&rect));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 0);
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
    EXPECT_FALSE(editor->isOpen()); // no frame of its own yet
    EXPECT_FALSE(editor->onKeyDown(0, VKEY_UP, 0));
    EXPECT_FALSE(editor->onWheel(1.0f));

    // The index must reach the host unchanged, and begin must arrive before end.
    editor->beginEdit(4);
    editor->endEdit(4);
    ASSERT_EQ(recordedCalls().size(), 2u);
    EXPECT_EQ(recordedCalls()[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(recordedCalls()[0].index, 4);
    EXPECT_EQ(recordedCalls()[1].opcode, audioMasterEndEdit);
}

// Counts the host idles that doIdleStuff passes on.
int hostIdles = 0;
VstIntPtr VSTCALLBACK idleCountingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterIdle)
        ++hostIdles;
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(EditorBaseIdle, DoIdleStuffReachesTheHostsIdleAtItsPace)
{
    AudioEffect* effect = new AudioEffect(&idleCountingHost, 1, 1);
    AEffGUIEditor* editor = new AEffGUIEditor(effect);
    // Cleared after construction so that only idles from doIdleStuff count. The limit of 1000
    // calls turns a missing idle into a failed test instead of a hang.
    hostIdles = 0;
    // Calls that are not due pause 4 ms each, so a due call comes within some 13 of them.
    for (int calls = 0; calls < 1000 && hostIdles < 2; ++calls)
        editor->doIdleStuff();
    EXPECT_EQ(hostIdles, 2);
    // Also releases the editor, which the effect owns.
    delete effect;
}

} // namespace
