// The run-time record of one parameter, filled from its table row at construction. It lives with
// the editor, the lowest layer that reads it: the editor lays its controls out from these records
// alone, and the plug-in above keeps one per parameter.
#pragma once

#include "SharedFloat.h"

namespace VSTGUI {
class CControl;
}

struct ParamRecord {
    int kind, x, y;
    VSTGUI::CControl* control; // the editor control showing it; null while the editor is closed
    char name[32];
    const char* text;
    SharedFloat value; // within 0..1 once set; written and read on any thread
    float defaultValue;
    int startAngle, rangeAngle;
    int bitmapId, handleBitmapId;
    int width, height;
    int frameHeight;
    int steps;
    const SharedFloat* valueSource; // live value for display-only controls; nothing reads it here
    int offsetX, offsetY;
};
