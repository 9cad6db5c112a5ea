/*
 * Shows a value as one frame of a vertical filmstrip: draw turns the value into a frame index,
 * then into a source offset in the picture.
 */
#include "CMyAnimKnob.h"

#include "CBitmap.h"

using namespace VSTGUI;

CMyAnimKnob::CMyAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
{
    zoomFactor = kZoomFactor;
}

long CMyAnimKnob::frameFor(float value, long subPixmaps)
{
    long k = static_cast<long>(static_cast<float>(subPixmaps) * value);
    // With 64 frames, 0.5 gives 32, but 1.0 gives 64, one past the end, so it becomes 63. Zero
    // frames give -1, which draw never uses.
    if (k >= subPixmaps)
        k = subPixmaps - 1;
    return k;
}

void CMyAnimKnob::draw(CDrawContext* context)
{
    CPoint source(0, 0);
    float value = getValue();
    if (value >= 0.0f)
        source.v = static_cast<CCoord>(frameFor(value, subPixmaps) * heightOfOneImage);
    // Without frames (no picture, or one shorter than a frame) there is nothing to show.
    if (subPixmaps > 0)
        drawBackground(context, source);
    valueToPoint(lastDrawnPoint);
    // Cleared even when nothing was drawn, or idle would keep redrawing a knob without frames.
    setDirty(false);
}

bool CMyAnimKnob::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    return turnWheel(context, distance, true);
}
