// The editor's knob: a filmstrip knob whose frames stand for equal bins of the value range
// (frame k for k / n up to (k + 1) / n, the top frame also for the maximum), and whose wheel
// steps are reported as one edit each.
#pragma once

#include "CAnimKnob.h"

class CMyAnimKnob : public VSTGUI::CAnimKnob {
public:
    CMyAnimKnob(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, long subPixmaps,
                VSTGUI::CCoord heightOfOneImage, VSTGUI::CBitmap* background,
                const VSTGUI::CPoint& offset = VSTGUI::CPoint(0, 0));

    void draw(VSTGUI::CDrawContext* context) override;
    bool onWheel(VSTGUI::CDrawContext* context, const VSTGUI::CPoint& where, float distance) override;

    // The frame shown for a value, with subPixmaps frames: the single-precision product,
    // truncated, the top frame for the maximum.
    static long frameFor(float value, long subPixmaps);

    static constexpr float kZoomFactor = 5.0f; // Shift drags: 1500 pixels for the range
};
