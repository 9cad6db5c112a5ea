// Signed distances (pixels, negative inside) to the shapes the pictures are made of.
#pragma once

#include "Trig.h"

#include <algorithm>
#include <cmath>

namespace distance {

inline double length(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

inline double circle(double x, double y, double cx, double cy, double r)
{
    return length(x - cx, y - cy) - r;
}

// Distance to the segment a-b, less half the stroke width: a stroke with round caps.
inline double capsule(double x, double y, double ax, double ay, double bx, double by, double halfWidth)
{
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return length(px - dx * t, py - dy * t) - halfWidth;
}

inline double roundRect(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    const double hx = (x1 - x0) / 2.0 - radius, hy = (y1 - y0) / 2.0 - radius;
    const double qx = std::fabs(x - (x0 + x1) / 2.0) - hx, qy = std::fabs(y - (y0 + y1) / 2.0) - hy;
    return length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// Angle of (x, y) around (cx, cy) in degrees, 0 straight up, growing clockwise on screen.
inline double clockAngle(double x, double y, double cx, double cy)
{
    return trig::atan2(x - cx, cy - y) * (180.0 / trig::pi);
}

// Point at `radius` around (cx, cy) at a clock angle in degrees.
inline void clockPoint(double cx, double cy, double radius, double degrees, double& x, double& y)
{
    const double a = trig::radians(degrees);
    x = cx + radius * trig::sin(a);
    y = cy - radius * trig::cos(a);
}

// A stroke along the circle of `radius` from clock angle `from` to `to` (from < to, both within
// -180..180), with round caps.
inline double arc(double x, double y, double cx, double cy, double radius, double halfWidth, double from, double to)
{
    const double a = clockAngle(x, y, cx, cy);
    if (a >= from && a <= to)
        return std::fabs(length(x - cx, y - cy) - radius) - halfWidth;
    double ax, ay, bx, by;
    clockPoint(cx, cy, radius, from, ax, ay);
    clockPoint(cx, cy, radius, to, bx, by);
    return std::min(length(x - ax, y - ay), length(x - bx, y - by)) - halfWidth;
}

} // namespace distance
