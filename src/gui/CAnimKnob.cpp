/*
 * Turns the knob's value into a row of the picture strip and draws it. Each drawing records the
 * handle point it was made for, and isDirty compares the current point with that record, so value
 * changes too small to move the handle cause no redraw.
 */
#include "CAnimKnob.h"

#include "CBitmap.h"

#include <cstring>

namespace VSTGUI {

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
                     CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    this->subPixmaps = subPixmaps;
    this->heightOfOneImage = heightOfOneImage;
    bInverseBitmap = false;
    lastDrawnPoint = CPoint(0, 0);
    inset = 0;
}

void CAnimKnob::draw(CDrawContext* context)
{
    CPoint source = offset;
    float value = getValue();
    if (value >= 0.0f && subPixmaps > 0) {
        // With 64 pictures of height 40, value 0.5 gives 31.5, cut to picture 31 at offset 1240;
        // inverted it is picture 32.
        long k = static_cast<long>(static_cast<float>(subPixmaps - 1) * value);
        if (k >= subPixmaps)
            k = subPixmaps - 1;
        if (bInverseBitmap)
            k = subPixmaps - 1 - k;
        source.v += static_cast<CCoord>(k * heightOfOneImage);
    }
    if (subPixmaps > 0)
        drawBackground(context, source);
    valueToPoint(lastDrawnPoint);
    setDirty(false);
}

bool CAnimKnob::isDirty() const
{
    if (bDirty)
        return true;
    CPoint point;
    valueToPoint(point);
    return point != lastDrawnPoint && getValue() != oldValue;
}

bool CAnimKnob::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CAnimKnob") == 0 || CKnob::isTypeOf(className);
}

} // namespace VSTGUI
