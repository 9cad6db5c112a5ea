// A vertical slider: a handle picture moving over a background picture. The handle's top edge
// travels from minPos (maximum value) to maxPos (minimum value), frame coordinates.
#pragma once

#include "CControl.h"

namespace VSTGUI {

class CVerticalSlider : public CControl {
public:
    enum Style { kBottom = 1, kTop = 2 }; // where the minimum lies

    CVerticalSlider(const CRect& size, CControlListener* listener, long tag, CCoord minPos, CCoord maxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0), long style = kBottom);
    ~CVerticalSlider() override; // gives back the handle picture

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CDrawContext* context, const CPoint& where, long buttons) override;
    CMouseEventResult onMouseMoved(CDrawContext* context, const CPoint& where, long buttons) override;
    CMouseEventResult onMouseUp(CDrawContext* context, const CPoint& where, long buttons) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    long onKeyDown(CDrawContext* context, VstKeyCode& keyCode) override;

    void setOffsetHandle(const CPoint& handleOffset) { offsetHandle = handleOffset; }
    const CPoint& getOffsetHandle() const { return offsetHandle; }
    const CPoint& getOffset() const { return offset; }
    CBitmap* getHandle() const { return pHandle; }
    CCoord getMinPos() const { return minPos; }
    CCoord getMaxPos() const { return maxPos; }
    // Where the handle's top edge is drawn for the current value.
    CCoord handleTop() const;

    bool isTypeOf(const char* className) const override;

protected:
    float valueAt(CCoord handleTopEdge) const;

    CBitmap* pHandle = nullptr;
    CPoint offset;
    CPoint offsetHandle;
    CCoord minPos;
    CCoord maxPos;
    long style;
    CCoord grab = 0; // pointer position within the handle
};

} // namespace VSTGUI
