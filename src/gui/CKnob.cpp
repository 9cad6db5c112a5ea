/*
 * Converts between a value and an angle, and turns drags, wheel steps and arrow keys into value
 * changes. onMouseDown fixes the mode and the starting point of a drag; onMouseMoved then works
 * out the value from the travel since that point or from the pointer's angle. Each way of changing
 * the value ends in reportChange, which clamps it and tells the listener. draw places the handle
 * by valueToPoint and marks the knob as drawn.
 */
#include "CKnob.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    setHandleBitmap(handle);
    // 225 degrees, at the lower left; the negative range of 270 degrees then runs clockwise over
    // the top to the lower right.
    setStartAngle(static_cast<float>(5.0 * 3.14159265358979 / 4.0));
    setRangeAngle(static_cast<float>(-3.0 * 3.14159265358979 / 2.0));
    bDirty = false;
}

CKnob::~CKnob()
{
    setHandleBitmap(nullptr);
}

void CKnob::setHandleBitmap(CBitmap* handle)
{
    // The new picture is taken before the old one is given back, so setting the same one again
    // cannot drop its last reference.
    if (handle != nullptr)
        handle->remember();
    if (pHandle != nullptr)
        pHandle->forget();
    pHandle = handle;
}

void CKnob::setStartAngle(float angle)
{
    startAngle = angle;
}

void CKnob::setRangeAngle(float angle)
{
    rangeAngle = angle;
}

void CKnob::valueToPoint(CPoint& point) const
{
    float span = vmax - vmin;
    float fraction = span != 0.0f ? (getValue() - vmin) / span : 0.0f;
    float alpha = startAngle + fraction * rangeAngle;
    // Example: width 40, inset 4 and the middle value at the default angles give 90 degrees, a
    // reach of 16 and the point (20, 4). The sine is subtracted because v grows downwards.
    float radius = static_cast<float>(size.width()) * 0.5f;
    float reach = radius - static_cast<float>(inset);
    point.h = static_cast<CCoord>(std::floor(radius + std::cos(alpha) * reach + 0.5f));
    point.v = static_cast<CCoord>(std::floor(radius - std::sin(alpha) * reach + 0.5f));
}

float CKnob::valueFromPoint(const CPoint& where) const
{
    float centreH = static_cast<float>(size.left) + static_cast<float>(size.width()) * 0.5f;
    float centreV = static_cast<float>(size.top) + static_cast<float>(size.height()) * 0.5f;
    float alpha = std::atan2(centreV - static_cast<float>(where.v), static_cast<float>(where.h) - centreH);
    float span = std::fabs(rangeAngle);
    // Without a range there is no angle to measure against, and the division below would be by
    // zero.
    if (span == 0.0f)
        return getValue();
    // The angle travelled from the start in the range's direction, 0 .. 2 pi.
    float travelled = (alpha - startAngle) * (rangeAngle < 0.0f ? -1.0f : 1.0f);
    // fmod keeps the sign, so a negative remainder is moved up by a full turn. At the default
    // angles, a pointer straight up is at 90 degrees: (90 - 225) * -1 = 135 travelled, and 135 /
    // 270 gives the middle value.
    travelled = std::fmod(travelled, kTwoPi);
    if (travelled < 0.0f)
        travelled += kTwoPi;
    // The default gap runs from 270 to 360 degrees travelled: 300 is 30 past the end and gives the
    // maximum, 340 is 20 short of the start and gives the minimum.
    float fraction;
    if (travelled <= span)
        fraction = travelled / span;
    else // in the gap between the ends: the nearer end
        fraction = (travelled - span) < (kTwoPi - travelled) ? 1.0f : 0.0f;
    return vmin + fraction * (vmax - vmin);
}

void CKnob::draw(CDrawContext* context)
{
    drawBackground(context, offset);
    if (pHandle != nullptr && pHandle->isLoaded()) {
        CPoint where;
        valueToPoint(where);
        CCoord left = size.left + where.h - pHandle->getWidth() / 2;
        CCoord top = size.top + where.v - pHandle->getHeight() / 2;
        pHandle->drawTransparent(context, CRect(left, top, left + pHandle->getWidth(), top + pHandle->getHeight()));
    }
    // Also records the drawn value; otherwise a changed knob would stay dirty and be redrawn at
    // every idle.
    setDirty(false);
}

float CKnob::rangeFor(long buttons) const
{
    return (buttons & kShift) ? kLinearRange * zoomFactor : kLinearRange;
}

CMouseEventResult CKnob::onMouseDown(CDrawContext* context, const CPoint& where, long buttons)
{
    CMouseEventResult result = pressToDrag(context, buttons);
    if (result != kMouseEventHandled)
        return result;
    firstPoint = where;
    entryValue = getValue();
    oldButton = buttons;
    range = rangeFor(buttons);
    // Decided once for each drag: pressing or releasing Alt later does not switch the mode.
    bool linearMode = AEffGUIEditor::getKnobMode() == kLinearMode;
    modeLinear = (buttons & kAlt) ? !linearMode : linearMode;
    beginDrag();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CDrawContext* context, const CPoint& where, long buttons)
{
    if (!dragGoesOn(buttons))
        return kMouseEventNotHandled;
    if (!modeLinear) {
        setValue(valueFromPoint(where));
        reportChange(context, false);
        return kMouseEventHandled;
    }
    if (buttons != oldButton) {
        // Start again from here with the range for the new buttons, so the knob does not jump.
        range = rangeFor(buttons);
        entryValue = getValue();
        firstPoint = where;
        oldButton = buttons;
    }
    // Right and up add together: 30 pixels each way are 60, or 60 / 300 = 0.2 of the range. The
    // sum starts from entryValue, not from the current value, so after a push beyond an end the
    // pointer must first come back by the excess before the knob moves again.
    float travel = static_cast<float>((where.h - firstPoint.h) + (firstPoint.v - where.v));
    setValue(entryValue + travel * (vmax - vmin) / range);
    reportChange(context, false);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CDrawContext*, const CPoint&, long)
{
    return releaseDrag();
}

bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    return turnWheel(context, distance, false);
}

long CKnob::onKeyDown(CDrawContext* context, VstKeyCode& keyCode)
{
    // The modifier here is the key event's own, not the CButton bits that the mouse handlers get.
    float step = stepFor(keyCode.modifier & MODIFIER_SHIFT);
    switch (keyCode.virt) {
    case VKEY_UP:
    case VKEY_RIGHT:
        setValue(getValue() + step);
        reportChange(context, true);
        return 1;
    case VKEY_DOWN:
    case VKEY_LEFT:
        setValue(getValue() - step);
        reportChange(context, true);
        return 1;
    default:
        return -1;
    }
}

bool CKnob::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CKnob") == 0 || CControl::isTypeOf(className);
}

} // namespace VSTGUI
