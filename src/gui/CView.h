// Anything drawn in a frame. Views live in frame coordinates; the frame owns them.
#pragma once

#include "CButtonState.h"
#include "CRect.h"
#include "CReferenceCounter.h"
#include "VstKeyCode.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size);
    ~CView() override; // gives back the background picture

    virtual void draw(CDrawContext* context);

    // Mouse and keys, in frame coordinates; buttons are CButton bits.
    virtual CMouseEventResult onMouseDown(CDrawContext* context, const CPoint& where, long buttons);
    virtual CMouseEventResult onMouseMoved(CDrawContext* context, const CPoint& where, long buttons);
    virtual CMouseEventResult onMouseUp(CDrawContext* context, const CPoint& where, long buttons);
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);
    // 1 when the key was used, -1 otherwise.
    virtual long onKeyDown(CDrawContext* context, VstKeyCode& keyCode);
    virtual long onKeyUp(CDrawContext* context, VstKeyCode& keyCode);

    virtual bool isDirty() const { return bDirty; }
    virtual void setDirty(bool state = true) { bDirty = state; }

    // Holds one reference to the picture; null for none.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& newSize) { size = newSize; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    void setMouseableArea(const CRect& area) { mouseableArea = area; }
    void setMouseEnabled(bool state) { bMouseEnabled = state; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    void setTransparency(bool state) { bTransparencyEnabled = state; }
    bool getTransparency() const { return bTransparencyEnabled; }

    CFrame* getFrame() const { return pParentFrame; }
    void setFrame(CFrame* frame) { pParentFrame = frame; }

    // True for the view's own class name and those of its bases.
    virtual bool isTypeOf(const char* className) const;

protected:
    // The background picture over the view's rectangle from the given point of the picture,
    // blended when transparency is on.
    void drawBackground(CDrawContext* context, const CPoint& source = CPoint(0, 0));

    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CBitmap* pBackground = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
};

} // namespace VSTGUI
