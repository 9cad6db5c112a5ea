/*
 * Gives views their default behaviour: drawing shows the background picture and clears the dirty
 * flag, and the mouse, wheel and key handlers decline their events until a subclass overrides
 * them. The view holds one reference to its background, exchanged in setBackground.
 */
#include "CView.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <cstring>

namespace VSTGUI {

CView::CView(const CRect& size) : size(size), mouseableArea(size)
{}

CView::~CView()
{
    // Null gives the reference back; inside a destructor the call reaches CView's own version, not
    // a subclass's.
    setBackground(nullptr);
}

void CView::drawBackground(CDrawContext* context, const CPoint& source)
{
    if (pBackground == nullptr)
        return;
    if (bTransparencyEnabled)
        pBackground->drawTransparent(context, size, source);
    else
        pBackground->draw(context, size, source);
}

void CView::draw(CDrawContext* context)
{
    drawBackground(context);
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CDrawContext*, const CPoint&, long)
{
    return kMouseEventNotHandled;
}

CMouseEventResult CView::onMouseMoved(CDrawContext*, const CPoint&, long)
{
    return kMouseEventNotHandled;
}

CMouseEventResult CView::onMouseUp(CDrawContext*, const CPoint&, long)
{
    return kMouseEventNotHandled;
}

bool CView::onWheel(CDrawContext*, const CPoint&, float)
{
    return false;
}

long CView::onKeyDown(CDrawContext*, VstKeyCode&)
{
    return -1;
}

long CView::onKeyUp(CDrawContext*, VstKeyCode&)
{
    return -1;
}

void CView::setBackground(CBitmap* background)
{
    // Taken before the old one is given back: setting the same picture again could otherwise
    // delete it when the view holds its last reference.
    if (background != nullptr)
        background->remember();
    if (pBackground != nullptr)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

bool CView::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CView") == 0;
}

} // namespace VSTGUI
