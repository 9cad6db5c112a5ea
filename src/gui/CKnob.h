// A rotary control. Dragging follows the process-wide knob mode (AEffGUIEditor::setKnobMode):
// linear, the value moving with the pointer's travel to the right and upwards, 300 pixels for the
// whole range (300 x zoom factor with Shift); or circular, the value following the pointer's angle
// around the centre. Alt swaps the two for one drag.
#pragma once

#include "CControl.h"

namespace VSTGUI {

class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint(0, 0));
    ~CKnob() override; // gives back the handle picture

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CDrawContext* context, const CPoint& where, long buttons) override;
    CMouseEventResult onMouseMoved(CDrawContext* context, const CPoint& where, long buttons) override;
    CMouseEventResult onMouseUp(CDrawContext* context, const CPoint& where, long buttons) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    long onKeyDown(CDrawContext* context, VstKeyCode& keyCode) override;

    // Radians, counter-clockwise from three o'clock; the range runs from the start angle.
    virtual void setStartAngle(float angle);
    float getStartAngle() const { return startAngle; }
    virtual void setRangeAngle(float angle);
    float getRangeAngle() const { return rangeAngle; }
    // The handle point of the current value, relative to the knob's top left corner: on a circle
    // of radius half the width minus the inset, rounded to whole pixels.
    virtual void valueToPoint(CPoint& point) const;
    // The value whose angle is nearest the pointer's angle around the centre (frame coordinates).
    virtual float valueFromPoint(const CPoint& where) const;

    void setZoomFactor(float factor) { zoomFactor = factor; }
    float getZoomFactor() const { return zoomFactor; }
    void setInsetValue(CCoord value) { inset = value; }
    CCoord getInsetValue() const { return inset; }
    void setHandleBitmap(CBitmap* handle);

    bool isTypeOf(const char* className) const override;

    static constexpr float kLinearRange = 300.0f; // pixels of travel for the whole range

protected:
    // Pixels of linear travel for the whole range: more with Shift, for fine drags.
    float rangeFor(long buttons) const;

    CPoint offset;
    CBitmap* pHandle = nullptr;
    CCoord inset = 0;
    float startAngle = 0.0f;
    float rangeAngle = 0.0f;
    float zoomFactor = 1.5f;

    // The drag in progress.
    bool modeLinear = true;
    CPoint firstPoint;
    float entryValue = 0.0f;
    float range = kLinearRange;
    long oldButton = 0;
};

} // namespace VSTGUI
