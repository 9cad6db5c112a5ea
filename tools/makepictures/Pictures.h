// The editor's two pictures.
#pragma once

#include "Canvas.h"

namespace pictures {

constexpr int backgroundWidth = 416;
constexpr int backgroundHeight = 264;
constexpr int knobSize = 40;
constexpr int knobFrames = 31;

// Top-left corners of the three knobs the editor places on the background.
struct KnobPlace {
    int x, y;
    const char* caption;
};
constexpr KnobPlace knobPlaces[] = {{32, 48, "Sens"}, {96, 48, "Color"}, {184, 48, "Mix"}};

// The knob's value ring runs clockwise from -135 degrees (lower left) over 270 degrees.
constexpr double knobStartAngle = -135.0;
constexpr double knobSweep = 270.0;

Canvas background();

// One frame of the knob, `value` 0..1.
Canvas knobFrame(double value);

// All frames stacked top to bottom, frame 0 (lowest value) first.
Canvas knobStrip();

} // namespace pictures
