/*
 * Maps a value to a handle position and back: handleTop turns the value into the pixel row for
 * drawing and hit testing, valueAt turns a pointer row into a value. A press stores in grab how
 * far the pointer sits below the handle's top, and each later move subtracts it again, so a move
 * relies on an earlier press. Mouse and key changes go through setValue and then reportChange.
 */
#include "CVerticalSlider.h"

#include "CBitmap.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos,
                                 CBitmap* handle, CBitmap* background, const CPoint& offset, long style)
    : CControl(size, listener, tag, background), offset(offset), minPos(minPos), maxPos(maxPos), style(style)
{
    if (handle != nullptr) {
        handle->remember();
        pHandle = handle;
    }
    bDirty = false;
}

CVerticalSlider::~CVerticalSlider()
{
    if (pHandle != nullptr)
        pHandle->forget();
}

// With minPos 10, maxPos 110 and a range of 0 to 1, the value 0.25 lies 25 pixels above maxPos, at
// 85; with kTop the fraction becomes 0.75 and the top 35. An empty value range counts as fraction
// 0 instead of dividing by zero.
CCoord CVerticalSlider::handleTop() const
{
    float span = vmax - vmin;
    float fraction = span != 0.0f ? (getValue() - vmin) / span : 0.0f;
    if (style & kTop)
        fraction = 1.0f - fraction;
    float travel = static_cast<float>(maxPos - minPos);
    return maxPos - static_cast<CCoord>(std::floor(fraction * travel + 0.5f));
}

// The inverse of handleTop: 85 in a travel of 10 to 110 gives 0.25. The result is not limited
// here, so a row beyond either end gives a value outside vmin to vmax.
float CVerticalSlider::valueAt(CCoord handleTopEdge) const
{
    // Without any travel the division below has no meaning, so the value stays as it is.
    if (maxPos <= minPos)
        return getValue();
    float fraction = static_cast<float>(maxPos - handleTopEdge) / static_cast<float>(maxPos - minPos);
    if (style & kTop)
        fraction = 1.0f - fraction;
    return vmin + fraction * (vmax - vmin);
}

void CVerticalSlider::draw(CDrawContext* context)
{
    drawBackground(context, offset);
    if (pHandle != nullptr && pHandle->isLoaded()) {
        CCoord left = size.left + offsetHandle.h;
        CCoord top = handleTop() + offsetHandle.v;
        pHandle->drawTransparent(context, CRect(left, top, left + pHandle->getWidth(), top + pHandle->getHeight()));
    }
    setDirty(false);
}

CMouseEventResult CVerticalSlider::onMouseDown(CDrawContext* context, const CPoint& where, long buttons)
{
    CMouseEventResult result = pressToDrag(context, buttons);
    if (result != kMouseEventHandled)
        return result;
    // Without a handle picture the height is 0, grab becomes 0 and the pointer itself marks the
    // top edge.
    CCoord handleHeight = pHandle != nullptr ? pHandle->getHeight() : 0;
    CCoord top = handleTop();
    // Grabbing the handle keeps it under the pointer; a click beside it centres it there.
    grab = (where.v >= top && where.v < top + handleHeight) ? where.v - top : handleHeight / 2;
    beginDrag();
    // A handle at 85 pressed at 90 has grab 5, so valueAt gets 85 again and the handle stays put.
    setValue(valueAt(where.v - grab));
    reportChange(context, false);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSlider::onMouseMoved(CDrawContext* context, const CPoint& where, long buttons)
{
    if (!dragGoesOn(buttons))
        return kMouseEventNotHandled;
    setValue(valueAt(where.v - grab));
    reportChange(context, false);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSlider::onMouseUp(CDrawContext*, const CPoint&, long)
{
    return releaseDrag();
}

bool CVerticalSlider::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    return turnWheel(context, distance, false);
}

// Up raises the value whatever the style, so with kTop the handle moves down.
long CVerticalSlider::onKeyDown(CDrawContext* context, VstKeyCode& keyCode)
{
    float step = stepFor(keyCode.modifier & MODIFIER_SHIFT);
    if (keyCode.virt == VKEY_UP)
        setValue(getValue() + step);
    else if (keyCode.virt == VKEY_DOWN)
        setValue(getValue() - step);
    else
        return -1;
    beginEdit();
    reportChange(context, false);
    endEdit();
    return 1;
}

bool CVerticalSlider::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CVerticalSlider") == 0 || std::strcmp(className, "CSlider") == 0
           || CControl::isTypeOf(className);
}

} // namespace VSTGUI
