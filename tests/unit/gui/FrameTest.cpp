// The frame: which view gets the mouse, how a press tracks, what is drawn when.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

// A view that logs what reaches it and paints itself with a half-transparent colour.
struct ProbeView : CView {
    ProbeView(const CRect& size, std::uint32_t colour) : CView(size), colour(colour) {}

    // Blends its colour instead of storing it, so painting twice over the same pixels shows in the
    // picture. The view clears its own dirty flag here; left set, the next idle would draw it
    // again and upset the counts.
    void draw(CDrawContext* context) override
    {
        ++draws;
        CPixelBuffer fill(size.width(), size.height(), colour);
        context->blendPixels(fill, size, CPoint(0, 0));
        setDirty(false);
    }
    // Returns whatever the test put in answer, which lets a test decide whether the frame goes on
    // to track the press.
    CMouseEventResult onMouseDown(CDrawContext*, const CPoint& where, long buttons) override
    {
        events.push_back({'d', where, buttons});
        return answer;
    }
    CMouseEventResult onMouseMoved(CDrawContext*, const CPoint& where, long buttons) override
    {
        events.push_back({'m', where, buttons});
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CDrawContext*, const CPoint& where, long buttons) override
    {
        events.push_back({'u', where, buttons});
        return kMouseEventHandled;
    }
    bool onWheel(CDrawContext* context, const CPoint& where, float) override
    {
        // The wheel call has no buttons argument, so the modifiers are read from the context,
        // where the frame must have put them.
        events.push_back({'w', where, context->getMouseButtons()});
        return true;
    }

    struct Event {
        char kind;
        CPoint where;
        long buttons;
    };
    std::uint32_t colour;
    int draws = 0;
    std::vector<Event> events;
    CMouseEventResult answer = kMouseEventHandled;
};

class FrameTest : public ToolkitTest {
protected:
    // The frame takes over the new view's reference, so tests use the pointer without calling
    // forget. A view added later lies above the earlier ones.
    ProbeView* add(const CRect& size, std::uint32_t colour = 0x80FF0000u)
    {
        ProbeView* view = new ProbeView(size, colour);
        frame->addView(view, size, true);
        return view;
    }
};

TEST_F(FrameTest, MouseGoesToTheTopmostEnabledViewAndNeverToAnEmptyOne)
{
    ProbeView* empty = add(CRect(0, 0, 0, 0));
    ProbeView* below = add(CRect(10, 10, 50, 50));
    ProbeView* above = add(CRect(30, 30, 70, 70));
    // Added last and covering the whole frame, this view would win every lookup if disabled views
    // were not passed over.
    ProbeView* disabled = add(CRect(0, 0, 100, 80));
    disabled->setMouseEnabled(false);

    EXPECT_EQ(frame->getViewAt(CPoint(0, 0)), nullptr);
    EXPECT_EQ(frame->getViewAt(CPoint(20, 20)), below);
    EXPECT_EQ(frame->getViewAt(CPoint(40, 40)), above);
    EXPECT_EQ(frame->getViewAt(CPoint(50, 50)), above); // right and bottom edges lie outside
    EXPECT_EQ(frame->getViewAt(CPoint(49, 29)), below);
    EXPECT_EQ(frame->getViewAt(CPoint(80, 75)), nullptr);
    EXPECT_EQ(frame->onMouseDown(CPoint(0, 0), kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(empty->events.empty());
    EXPECT_TRUE(disabled->events.empty());
}

TEST_F(FrameTest, PressTracksUntilAllButtonsAreUp)
{
    ProbeView* view = add(CRect(10, 10, 20, 20));
    ProbeView* other = add(CRect(40, 40, 60, 60));
    frame->onMouseDown(CPoint(15, 15), kLButton);
    EXPECT_TRUE(frame->isTracking());
    frame->onMouseMoved(CPoint(50, 50), kLButton);           // over the other view: still the pressed one
    frame->onMouseDown(CPoint(51, 51), kLButton | kRButton); // a second button changes the held set
    // The buttons argument holds what is still down after the release, so only 0 ends the gesture.
    // This call and the second press both reach the view as moves, which gives d, m, m, m, u; the
    // final move comes after the end and reaches no view.
    frame->onMouseUp(CPoint(52, 52), kLButton);              // one of two released: the gesture goes on
    frame->onMouseUp(CPoint(-5, 90), 0);                     // outside the frame, as under capture
    frame->onMouseMoved(CPoint(15, 15), 0);

    ASSERT_EQ(view->events.size(), 5u);
    const char kinds[] = {'d', 'm', 'm', 'm', 'u'};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view->events[static_cast<std::size_t>(i)].kind, kinds[i]);
    EXPECT_EQ(view->events[2].buttons, kLButton | kRButton);
    EXPECT_EQ(view->events[4].where, CPoint(-5, 90));
    EXPECT_TRUE(other->events.empty());
    EXPECT_FALSE(frame->isTracking());
}

TEST_F(FrameTest, PressNotNeedingMovesDoesNotTrack)
{
    ProbeView* view = add(CRect(10, 10, 20, 20));
    // The press counts as handled, but with this answer the frame starts no tracking, so the move
    // and the release over the same view are not passed on.
    view->answer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    frame->onMouseDown(CPoint(15, 15), kLButton);
    frame->onMouseMoved(CPoint(16, 16), kLButton);
    frame->onMouseUp(CPoint(16, 16), 0);
    EXPECT_FALSE(frame->isTracking());
    EXPECT_EQ(view->events.size(), 1u);
}

TEST_F(FrameTest, WheelGoesToTheViewUnderThePointerWithTheModifiersOfTheEvent)
{
    ProbeView* view = add(CRect(10, 10, 20, 20));
    EXPECT_FALSE(frame->onWheel(CPoint(30, 30), 1.0f, 0));
    EXPECT_TRUE(frame->onWheel(CPoint(12, 12), 1.0f, kShift));
    ASSERT_EQ(view->events.size(), 1u);
    EXPECT_EQ(view->events[0].buttons, kShift);
}

CPixelBuffer gradient(int width, int height)
{
    // Red is twice the column and green three times the row, so a shifted pixel shows. The values
    // must fit a byte: at 100 x 80 they reach 198 and 237, while a width above 128 or a height
    // above 86 would spill into the next channel.
    CPixelBuffer picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.row(y)[x] =
                0xFF000000u | static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 3) << 8 | 0x40;
    return picture;
}

TEST_F(FrameTest, FirstPictureIsBackgroundWithViewsBlendedInOrder)
{
    CBitmap* background = new CBitmap(gradient(100, 80));
    frame->setBackground(background);
    background->forget();
    add(CRect(10, 10, 30, 30), 0x80FF0000u);
    add(CRect(20, 20, 40, 40), 0x400000FFu);
    add(CRect(0, 0, 0, 0), 0xFF00FF00u);
    const CPixelBuffer& picture = frame->getPicture();
    CPixelBuffer expected = gradient(100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            // Repeats the blends in the order the views were added. Pixel (25, 25) lies in both,
            // so it gets red over the background first and blue over that result; the empty green
            // view contributes nothing.
            std::uint32_t p = expected.pixel(x, y);
            if (CRect(10, 10, 30, 30).pointInside(CPoint(x, y)))
                p = referenceOver(0x80FF0000u, p);
            if (CRect(20, 20, 40, 40).pointInside(CPoint(x, y)))
                p = referenceOver(0x400000FFu, p);
            ASSERT_EQ(picture.pixel(x, y), p) << x << "," << y;
        }
}

TEST_F(FrameTest, IdleRedrawsOnlyDirtyViewsAndRedrawingDoesNotAccumulate)
{
    ProbeView* quiet = add(CRect(0, 0, 10, 10));
    ProbeView* changing = add(CRect(50, 50, 60, 60));
    // A copy, not a reference to the frame's picture, since later redraws are compared with this
    // state. Asking for the picture also draws each view for the first time.
    CPixelBuffer first = frame->getPicture();
    EXPECT_EQ(quiet->draws, 1);
    EXPECT_EQ(changing->draws, 1);

    frame->idle(); // nothing dirty
    EXPECT_EQ(changing->draws, 1);
    // Three draws in all: the first picture, idle because of the dirty flag, and draw, which
    // repaints the view although idle has just left it clean.
    changing->setDirty(true);
    frame->idle();
    frame->draw(changing);
    EXPECT_EQ(changing->draws, 3);
    EXPECT_EQ(quiet->draws, 1);
    // The half-transparent view was blended three times over the same pixels: restored beneath first.
    const CPixelBuffer& again = frame->getPicture();
    for (int i = 0; i < 100 * 80; ++i)
        ASSERT_EQ(again.data()[i], first.data()[i]) << i;
}

TEST_F(FrameTest, OverlappingViewsAreRedrawnWhole)
{
    // The two share columns 25 to 29, with the right view on top. Repainting only the left one
    // would put its red over the green there, and the picture would differ from the first.
    ProbeView* left = add(CRect(10, 10, 30, 30), 0x80FF0000u);
    ProbeView* right = add(CRect(25, 10, 45, 30), 0x8000FF00u);
    CPixelBuffer first = frame->getPicture();
    left->setDirty(true);
    frame->idle();
    EXPECT_EQ(left->draws, 2);
    EXPECT_EQ(right->draws, 2); // partly covered by the dirty area: grown to take it whole
    const CPixelBuffer& again = frame->getPicture();
    for (int i = 0; i < 100 * 80; ++i)
        ASSERT_EQ(again.data()[i], first.data()[i]) << i;
}

TEST_F(FrameTest, RemovedViewReleasedAndAreaRedrawn)
{
    bool gone = false;
    struct Watched : ProbeView {
        Watched(bool* gone) : ProbeView(CRect(10, 10, 20, 20), 0xFFFFFFFFu), gone(gone) {}
        ~Watched() override { *gone = true; }
        bool* gone;
    };
    Watched* view = new Watched(&gone);
    frame->addView(view);
    EXPECT_EQ(frame->getPicture().pixel(15, 15), 0xFFFFFFFFu);
    // The frame held the last reference, so removal deletes the view and the pointer is dead from
    // here on. With no background set, the uncovered area comes back as opaque black.
    EXPECT_TRUE(frame->removeView(view));
    EXPECT_TRUE(gone);
    EXPECT_EQ(frame->getPicture().pixel(15, 15), 0xFF000000u);
    EXPECT_EQ(frame->getNbViews(), 0);
}

} // namespace
