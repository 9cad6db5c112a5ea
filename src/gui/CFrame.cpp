/*
 * Keeps the views and one picture of them, and passes input on to the right view. A mouse event
 * first stores the buttons and the position, then goes to the view that is tracking the mouse or,
 * for a new press, to the topmost view under the pointer. Views that became dirty wait for idle,
 * which joins their areas, lets coverViews widen the result and has drawRect paint it and tell the
 * window. The first drawing has to be a complete one; drawnOnce records it, and the partial ways
 * of drawing check it.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CPlatformWindow.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

namespace {
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// An empty rectangle adds nothing, so idle can start from one; taken as numbers, its corners would
// stretch the result.
CRect unite(const CRect& a, const CRect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}
} // namespace

CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CView(size), pEditor(editor), pSystemWindow(systemWindow)
{
    pParentFrame = this;
    platformWindow = CPlatformWindow::create(this, systemWindow, &windowFailed);
}

CFrame::~CFrame()
{
    // The window first: no system event may reach a half-deleted frame.
    delete platformWindow;
    platformWindow = nullptr;
    mouseDownView = nullptr;
    focusView = nullptr;
    std::vector<CView*> held;
    // The list is emptied before the views are released, so a view that calls back while it goes
    // finds no half-released list in the frame.
    held.swap(views);
    for (CView* view : held)
        view->forget();
}

bool CFrame::addView(CView* view)
{
    if (view == nullptr)
        return false;
    // The list order is the stacking order: drawRect paints from the front of the list, getViewAt
    // searches from its end. When null is refused, nothing is taken over.
    views.push_back(view);
    view->setFrame(this);
    return true;
}

bool CFrame::addView(CView* view, const CRect& mouseableArea, bool mouseEnabled)
{
    if (!addView(view))
        return false;
    view->setMouseableArea(mouseableArea);
    view->setMouseEnabled(mouseEnabled);
    return true;
}

bool CFrame::removeView(CView* view)
{
    auto found = std::find(views.begin(), views.end(), view);
    if (found == views.end())
        return false;
    views.erase(found);
    // Neither pointer may outlive the view, or the next mouse or key event would go to a deleted
    // object.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (focusView == view)
        focusView = nullptr;
    // Copied before forget, which may delete the view; the area is still needed to paint over the
    // place it leaves.
    CRect area = view->getViewSize();
    view->forget();
    if (drawnOnce)
        drawRect(coverViews(area));
    return true;
}

CView* CFrame::getView(int index) const
{
    return index >= 0 && index < getNbViews() ? views[static_cast<std::size_t>(index)] : nullptr;
}

CRect CFrame::coverViews(CRect rect) const
{
    // Growing for one view can cut into another that was already checked, hence the repeated
    // passes. Across, with a rect of 0..10, a first view at 20..40 and a second at 5..25, pass one
    // grows to 0..25 for the second, pass two to 0..40 for the first, and pass three changes
    // nothing. The loop ends because a view once inside stays inside.
    bool grown = true;
    while (grown && !rect.isEmpty()) {
        grown = false;
        for (CView* view : views) {
            const CRect& area = view->getViewSize();
            if (area.rectOverlap(rect) && area.intersection(rect) != area) {
                rect = unite(rect, area);
                grown = true;
            }
        }
    }
    return rect;
}

void CFrame::makePicture()
{
    // At the first drawing: an editor opened and closed again before it is shown costs no
    // picture memory.
    if (picture.isEmpty() && !size.isEmpty())
        picture = CPixelBuffer(size.width(), size.height(), kOpaqueBlack);
}

void CFrame::drawRect(const CRect& rect)
{
    makePicture();
    CRect area = rect.intersection(CRect(0, 0, picture.getWidth(), picture.getHeight()));
    if (area.isEmpty())
        return;
    CDrawContext context(this, &picture);
    context.setClipRect(area);
    // Everything in the area is painted again from black, so translucent pixels are not blended
    // over their own earlier result. For the same reason clean views in the area are drawn along
    // with dirty ones.
    context.fillRect(area, kOpaqueBlack);
    if (pBackground != nullptr)
        pBackground->draw(&context, area, CPoint(area.left - size.left, area.top - size.top));
    for (CView* view : views) {
        if (view->getViewSize().rectOverlap(area))
            view->draw(&context);
    }
    if (platformWindow != nullptr)
        platformWindow->invalidRect(area);
}

void CFrame::draw(CDrawContext* context)
{
    makePicture();
    CRect whole(0, 0, picture.getWidth(), picture.getHeight());
    drawnOnce = true; // before drawing: the window, told of the change, reads the picture back
    drawRect(whole);
    for (CView* view : views) {
        if (view->getViewSize().isEmpty())
            view->setDirty(false);
    }
    // A context that already draws into the picture needs no copy of it.
    if (context != nullptr && context->getTarget() != nullptr && context->getTarget() != &picture)
        context->copyPixels(picture, whole, CPoint(0, 0));
}

void CFrame::draw(CView* view)
{
    // Drawing one view alone would leave the rest of a new picture black, so the first request
    // draws everything.
    if (!drawnOnce) {
        draw(static_cast<CDrawContext*>(nullptr));
        return;
    }
    if (view->getViewSize().isEmpty()) {
        view->setDirty(false);
        return;
    }
    drawRect(coverViews(view->getViewSize()));
}

void CFrame::idle()
{
    if (!drawnOnce) {
        draw(static_cast<CDrawContext*>(nullptr));
        return;
    }
    // One rectangle around all dirty views, drawn in a single pass: views at (0, 0, 10, 10) and
    // (90, 90, 100, 100) redraw (0, 0, 100, 100).
    CRect dirtyArea;
    for (CView* view : views) {
        if (!view->isDirty())
            continue;
        if (view->getViewSize().isEmpty())
            view->setDirty(false); // covers no pixel: nothing to show
        else
            dirtyArea = unite(dirtyArea, view->getViewSize());
    }
    if (!dirtyArea.isEmpty())
        drawRect(coverViews(dirtyArea));
}

const CPixelBuffer& CFrame::getPicture()
{
    if (!drawnOnce)
        draw(static_cast<CDrawContext*>(nullptr));
    return picture;
}

CView* CFrame::getViewAt(const CPoint& where) const
{
    // From the top down; a view with the mouse switched off lets the search go on to those beneath
    // it.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* view = *it;
        if (view->getMouseEnabled() && view->getMouseableArea().pointInside(where))
            return view;
    }
    return nullptr;
}

CMouseEventResult CFrame::onMouseDown(const CPoint& where, long buttons)
{
    // Stored before the view is called, since views read both back through the draw context, as
    // turnWheel does for Shift.
    currentButtons = buttons;
    mouseLocation = where;
    CDrawContext context(this, &picture);
    if (mouseDownView != nullptr) {
        // Another button while one is held: a change of the held set for the tracking view.
        CMouseEventResult result = mouseDownView->onMouseMoved(&context, where, buttons);
        if (result == kMouseEventNotHandled)
            mouseDownView = nullptr;
        return result;
    }
    CView* view = getViewAt(where);
    if (view == nullptr)
        return kMouseEventNotHandled;
    // The keyboard focus moves even when the view then declines the press.
    focusView = view;
    CMouseEventResult result = view->onMouseDown(&context, where, buttons);
    // Only this answer starts tracking; a view that needs no moves or release gets none.
    if (result == kMouseEventHandled)
        mouseDownView = view;
    return result;
}

CMouseEventResult CFrame::onMouseMoved(const CPoint& where, long buttons)
{
    currentButtons = buttons;
    mouseLocation = where;
    if (mouseDownView == nullptr)
        return kMouseEventNotHandled;
    CDrawContext context(this, &picture);
    CMouseEventResult result = mouseDownView->onMouseMoved(&context, where, buttons);
    if (result == kMouseEventNotHandled) {
        mouseDownView = nullptr;
        return result;
    }
    // Between movements the host and the editor get their idle time. This may dispatch messages
    // (the release, even the editor's close), so nothing of the frame is touched after it.
    if (pEditor != nullptr)
        pEditor->doIdleStuff();
    // A local, so returning it reads nothing of the frame.
    return result;
}

CMouseEventResult CFrame::onMouseUp(const CPoint& where, long buttons)
{
    currentButtons = buttons;
    mouseLocation = where;
    if (mouseDownView == nullptr)
        return kMouseEventNotHandled;
    CDrawContext context(this, &picture);
    CView* view = mouseDownView;
    // The buttons still down after the release. With left and right held, letting go of the left
    // leaves 4: a knob ends its drag in dragGoesOn and answers not handled, and tracking stops
    // here although the right button is still down.
    if (buttons & kMouseButtons) {
        // One of several buttons released: the held set changed, the gesture goes on.
        CMouseEventResult result = view->onMouseMoved(&context, where, buttons);
        if (result == kMouseEventNotHandled)
            mouseDownView = nullptr;
        return result;
    }
    // Cleared first, so isTracking is already false when the view ends its edit.
    mouseDownView = nullptr;
    return view->onMouseUp(&context, where, buttons);
}

bool CFrame::onWheel(const CPoint& where, float distance, long buttons)
{
    currentButtons = buttons;
    mouseLocation = where;
    CView* view = getViewAt(where);
    if (view == nullptr)
        return false;
    CDrawContext context(this, &picture);
    return view->onWheel(&context, where, distance);
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    // Keys go to the view last pressed or given the focus, otherwise to the one under the last
    // known pointer position; -1 means that nobody took the key.
    CView* view = focusView != nullptr ? focusView : getViewAt(mouseLocation);
    if (view == nullptr)
        return -1;
    CDrawContext context(this, &picture);
    return view->onKeyDown(&context, keyCode);
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    CView* view = focusView != nullptr ? focusView : getViewAt(mouseLocation);
    if (view == nullptr)
        return -1;
    CDrawContext context(this, &picture);
    return view->onKeyUp(&context, keyCode);
}

bool CFrame::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CFrame") == 0 || CView::isTypeOf(className);
}

} // namespace VSTGUI
