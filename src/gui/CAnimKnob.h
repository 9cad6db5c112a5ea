// A knob drawn as one frame of a vertical strip of pictures, frame 0 at the top.
#pragma once

#include "CKnob.h"

namespace VSTGUI {

class CAnimKnob : public CKnob {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
              CBitmap* background, const CPoint& offset = CPoint(0, 0));

    // Frame value x (frames - 1), truncated: the last frame only at the maximum.
    void draw(CDrawContext* context) override;
    // Marked dirty, or the handle point moved by a pixel since the last drawing and the value changed.
    bool isDirty() const override;

    void setInverseBitmap(bool state) { bInverseBitmap = state; }
    bool getInverseBitmap() const { return bInverseBitmap; }
    long getNumSubPixmaps() const { return subPixmaps; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

    bool isTypeOf(const char* className) const override;

protected:
    long subPixmaps;
    CCoord heightOfOneImage;
    bool bInverseBitmap;
    CPoint lastDrawnPoint;
};

} // namespace VSTGUI
