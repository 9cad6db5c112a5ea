#include "Pictures.h"

#include "Distance.h"
#include "StrokeFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pictures {

namespace {

using distance::length;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Integer hash to 0..1: the panel's grain must not depend on a library random generator.
double hash(std::uint32_t a, std::uint32_t b = 0x9e3779b9u)
{
    std::uint32_t h = a * 0x85ebca6bu ^ (b + 0x7f4a7c15u) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return (h & 0xffffffu) / static_cast<double>(0x1000000);
}

// Smooth 1-D value noise along x for row `row`.
double rowNoise(double x, std::uint32_t row)
{
    const double fx = std::floor(x);
    const double t = x - fx;
    const double s = t * t * (3.0 - 2.0 * t);
    const auto i = static_cast<std::uint32_t>(static_cast<std::int64_t>(fx) + 100000);
    return hash(i, row) * (1.0 - s) + hash(i + 1, row) * s;
}

Rgba shade(const Rgba& c, double amount)
{
    // amount > 0 lightens towards white, < 0 darkens towards black.
    return amount >= 0.0 ? mix(c, Rgba{1, 1, 1, c.a}, amount) : mix(c, Rgba{0, 0, 0, c.a}, -amount);
}

Canvas::Box around(double cx, double cy, double r)
{
    return {cx - r, cy - r, cx + r, cy + r};
}

// Palette.
const Rgba panelTop = rgb(0x33373d);
const Rgba panelBottom = rgb(0x1c1f23);
const Rgba plateTop = rgb(0x3b4047);
const Rgba plateBottom = rgb(0x2b2f35);
const Rgba ink = rgb(0xe2ded4);
const Rgba inkShadow = rgb(0x07080a, 0.85);
const Rgba accent = rgb(0xaee85e);

// ---------------------------------------------------------------------------------------------
// Background

void drawPanel(Canvas& c)
{
    const double w = c.width(), h = c.height();
    c.fill(
        {0, 0, w, h}, [](double, double) { return -10.0; },
        [h](double x, double y) {
            Rgba base = mix(panelTop, panelBottom, y / h);
            // Brushed metal: every row its own brightness, varying slowly along the row.
            const auto row = static_cast<std::uint32_t>(y);
            const double grain =
                0.55 * (hash(row, 17u) - 0.5) + 0.45 * (rowNoise(x / 29.0 + 7.0 * hash(row, 3u), row) - 0.5);
            base = shade(base, grain * 0.05);
            // A faint vignette towards the corners.
            const double dx = (x - 208.0) / 208.0, dy = (y - 132.0) / 132.0;
            return shade(base, -0.18 * clamp01((dx * dx + dy * dy - 0.45) / 1.6));
        });
    // Bevelled outer edge: lit along the top and left, shaded along the bottom and right.
    c.fill(
        {0, 0, w, 1}, [w](double x, double y) { return distance::roundRect(x, y, 0, 0, w, 1, 0); },
        rgb(0xffffff, 0.16));
    c.fill(
        {0, 0, 1, h}, [h](double x, double y) { return distance::roundRect(x, y, 0, 0, 1, h, 0); },
        rgb(0xffffff, 0.10));
    c.fill(
        {0, h - 1, w, h}, [w, h](double x, double y) { return distance::roundRect(x, y, 0, h - 1, w, h, 0); },
        rgb(0x000000, 0.55));
    c.fill(
        {w - 1, 0, w, h}, [w, h](double x, double y) { return distance::roundRect(x, y, w - 1, 0, w, h, 0); },
        rgb(0x000000, 0.45));
}

// A raised plate with a soft drop shadow and a lit top edge.
void drawPlate(Canvas& c, double x0, double y0, double x1, double y1, double radius)
{
    const Canvas::Box box{x0 - 6, y0 - 6, x1 + 6, y1 + 8};
    c.fill(
        box, [=](double x, double y) { return distance::roundRect(x, y - 2.0, x0, y0, x1, y1, radius); },
        rgb(0x000000, 0.45), 3.0);
    c.fill(
        box, [=](double x, double y) { return distance::roundRect(x, y, x0, y0, x1, y1, radius); },
        [=](double x, double y) {
            Rgba base = mix(plateTop, plateBottom, (y - y0) / (y1 - y0));
            const auto row = static_cast<std::uint32_t>(y) + 1000u;
            const double grain = 0.5 * (hash(row, 5u) - 0.5) + 0.5 * (rowNoise(x / 41.0, row) - 0.5);
            return shade(base, grain * 0.045);
        });
    // Edge light: a thin band just inside the outline, bright at the top, dark at the bottom.
    c.fill(
        box,
        [=](double x, double y) {
            const double d = distance::roundRect(x, y, x0, y0, x1, y1, radius);
            return std::max(d, -d - 1.0);
        },
        [=](double, double y) {
            const double t = (y - y0) / (y1 - y0);
            return t < 0.5 ? rgb(0xffffff, 0.22 * (1.0 - 2.0 * t)) : rgb(0x000000, 0.5 * (2.0 * t - 1.0));
        });
}

// A recessed area: darker, shaded along its top inner edge, lit along the bottom.
void drawRecess(Canvas& c, double x0, double y0, double x1, double y1, double radius, const Rgba& top,
                const Rgba& bottom)
{
    const Canvas::Box box{x0 - 2, y0 - 2, x1 + 2, y1 + 2};
    auto inside = [=](double x, double y) { return distance::roundRect(x, y, x0, y0, x1, y1, radius); };
    c.fill(box, inside, [=](double, double y) { return mix(top, bottom, (y - y0) / (y1 - y0)); });
    // Inner shadow cast by the upper rim.
    c.fill(
        box,
        [=](double x, double y) {
            return std::max(inside(x, y), -distance::roundRect(x, y - 3.0, x0, y0, x1, y1 + 3.0, radius));
        },
        rgb(0x000000, 0.55), 2.0);
    // Lit lower lip just outside the recess.
    c.fill(
        {x0 - 2, y0, x1 + 2, y1 + 2},
        [=](double x, double y) {
            const double d = inside(x, y);
            return std::max({d - 1.0, -d, (y0 + y1) / 2.0 - y});
        },
        [=](double, double y) { return rgb(0xffffff, 0.14 * clamp01((y - (y0 + y1) / 2.0) / ((y1 - y0) / 2.0))); });
}

// The round well a knob sits in, with a scale of ticks around the knob's sweep.
void drawKnobWell(Canvas& c, double cx, double cy)
{
    const double wellR = 22.0;
    // Ticks: eleven marks over the sweep, the ends and the centre a little longer.
    for (int i = 0; i <= 10; ++i) {
        const double a = knobStartAngle + knobSweep * i / 10.0;
        const bool major = i == 0 || i == 5 || i == 10;
        double ax, ay, bx, by;
        distance::clockPoint(cx, cy, wellR + 2.2, a, ax, ay);
        distance::clockPoint(cx, cy, wellR + (major ? 5.6 : 4.2), a, bx, by);
        const double hw = major ? 0.75 : 0.6;
        c.fill(
            {std::min(ax, bx) - 2, std::min(ay, by) - 2, std::max(ax, bx) + 2, std::max(ay, by) + 2},
            [=](double x, double y) { return distance::capsule(x, y, ax, ay, bx, by, hw); },
            major ? rgb(0xc9ccd0, 0.85) : rgb(0x9aa0a6, 0.6));
    }
    // The well itself: dark, its rim shaded at the top and lit at the bottom as a dish is.
    c.fill(
        around(cx, cy, wellR + 2), [=](double x, double y) { return distance::circle(x, y, cx, cy, wellR); },
        [=](double, double y) { return mix(rgb(0x0e1012), rgb(0x1b1e22), clamp01((y - cy + wellR) / (2 * wellR))); });
    c.fill(
        around(cx, cy, wellR + 2),
        [=](double x, double y) {
            const double d = distance::circle(x, y, cx, cy, wellR + 0.6);
            return std::max(d, -d - 1.2);
        },
        [=](double x, double y) {
            const double t = ((y - cy) * 0.8 + (x - cx) * 0.3) / wellR; // -1 top-left .. 1 bottom-right
            return t < 0 ? rgb(0x000000, 0.55 * -t) : rgb(0xffffff, 0.2 * t);
        });
}

void drawCaption(Canvas& c, const char* text, double cx, double baseline)
{
    const StrokeFont::Style style{11.0, 1.6, 0.3};
    StrokeFont::draw(c, text, style, cx, baseline + 1.0, inkShadow);
    StrokeFont::draw(c, text, style, cx, baseline, ink);
}

void drawScrew(Canvas& c, double cx, double cy, double slotAngle)
{
    const double r = 4.0;
    c.fill(
        around(cx, cy + 1, r + 3), [=](double x, double y) { return distance::circle(x, y, cx, cy + 1.0, r); },
        rgb(0x000000, 0.6), 1.5);
    c.fill(
        around(cx, cy, r + 1), [=](double x, double y) { return distance::circle(x, y, cx, cy, r); },
        [=](double x, double y) {
            const double t = clamp01(0.5 + ((x - cx) * -0.5 + (y - cy) * -0.8) / (2 * r));
            return mix(rgb(0x3a3e43), rgb(0xa8adb3), t);
        });
    double ax, ay, bx, by;
    distance::clockPoint(cx, cy, r - 1.2, slotAngle, ax, ay);
    distance::clockPoint(cx, cy, r - 1.2, slotAngle + 180.0, bx, by);
    c.fill(
        around(cx, cy, r), [=](double x, double y) { return distance::capsule(x, y, ax, ay, bx, by, 0.65); },
        rgb(0x16181b));
}

// A polyline as one stroke: distance from a point to the nearest of its segments.
double polylineDistance(const std::vector<double>& pts, double x, double y, double halfWidth)
{
    double d = 1e9;
    for (size_t i = 0; i + 3 < pts.size(); i += 2) {
        if (std::min(pts[i], pts[i + 2]) - x > d + halfWidth || x - std::max(pts[i], pts[i + 2]) > d + halfWidth)
            continue;
        d = std::min(d, distance::capsule(x, y, pts[i], pts[i + 1], pts[i + 2], pts[i + 3], halfWidth));
    }
    return d;
}

// Draws a wave as a soft glow under a crisp line.
void drawWave(Canvas& c, const std::vector<double>& pts, const Canvas::Box& box, const Canvas::Paint& paint,
              double glow)
{
    c.fill(
        box, [&](double x, double y) { return polylineDistance(pts, x, y, 1.8); },
        [&](double x, double y) {
            Rgba p = paint(x, y);
            p.a *= glow;
            return p;
        },
        3.5);
    c.fill(
        box, [&](double x, double y) { return polylineDistance(pts, x, y, 0.9); }, paint);
}

// What the plug-in does, as a picture: a hummed sine enters a membrane on the left and leaves it
// on the right as the buzzing, harmonic-rich wave of the vibrating reed.
void drawMotif(Canvas& c, double x0, double y0, double x1, double y1)
{
    drawRecess(c, x0, y0, x1, y1, 7.0, rgb(0x121518), rgb(0x1a1e22));
    const double mid = (y0 + y1) / 2.0, cx = (x0 + x1) / 2.0;
    const double span = (y1 - y0) * 0.33;
    const double gap = 16.0; // the waves stop short of the membrane

    // Hum: a plain sine, rising out of nothing at the far left.
    std::vector<double> hum;
    const double humL = x0 + 18.0, humR = cx - gap;
    for (int i = 0; i <= 400; ++i) {
        const double u = i / 400.0;
        const double env = 0.55 * (1.0 - trig::cos(trig::pi * std::min(1.0, u * 1.6))) / 2.0 + 0.1 * u;
        hum.push_back(humL + (humR - humL) * u);
        hum.push_back(mid - span * env * trig::sin(2.0 * trig::pi * 3.0 * u));
    }
    // Buzz: the same pitch, now a steep reed wave with ringing on each cycle.
    std::vector<double> buzz;
    const double buzzL = cx + gap, buzzR = x1 - 18.0;
    for (int i = 0; i <= 900; ++i) {
        const double u = i / 900.0;
        const double env = 0.95 * (1.0 - trig::cos(trig::pi * std::min(1.0, (1.0 - u) * 1.6))) / 2.0 + 0.05;
        const double phase = 2.0 * trig::pi * 3.0 * u + trig::pi; // start mid-ramp, at zero
        double reed = 0.0;
        for (int k = 1; k <= 11; ++k)
            reed += trig::sin(k * phase) / k * (k % 2 ? 1.0 : 0.6);
        buzz.push_back(buzzL + (buzzR - buzzL) * u);
        buzz.push_back(mid - span * env * 0.62 * reed);
    }
    drawWave(
        c, hum, {humL - 4, y0 + 2, humR + 4, y1 - 2}, [](double, double) { return rgb(0xcfd3d6, 0.85); }, 0.10);
    drawWave(
        c, buzz, {buzzL - 4, y0 + 2, buzzR + 4, y1 - 2}, [](double, double) { return accent; }, 0.2);

    // The membrane, seen almost edge-on: a stretched disc with rings on it.
    const double ry = (y1 - y0) * 0.36;
    for (int ring = 0; ring < 3; ++ring) {
        const double rx = 7.0 - ring * 2.2, r = ry - ring * 7.0;
        auto ellipse = [=](double x, double y) {
            // Distance to an ellipse, close enough for a thin line: scale into a circle and back.
            const double ux = (x - cx) / rx, uy = (y - mid) / r;
            const double q = length(ux, uy);
            const double g = length(ux / rx, uy / r);
            return q > 0.0 ? (q - 1.0) * q / g : -std::min(rx, r);
        };
        const Canvas::Box box{cx - rx - 4, mid - r - 4, cx + rx + 4, mid + r + 4};
        if (ring == 0) {
            c.fill(
                box, [=](double x, double y) { return ellipse(x - 0.5, y - 1.5); }, rgb(0x000000, 0.5), 2.0);
            c.fill(box, ellipse, [=](double x, double y) {
                const double t = clamp01(0.5 + ((x - cx) * -0.4 + (y - mid) * -0.9) / (2.0 * r) * 1.6);
                return mix(rgb(0x23272b), rgb(0x4a5057), t);
            });
        }
        c.fill(
            box, [=](double x, double y) { return std::fabs(ellipse(x, y)) - (ring == 0 ? 0.8 : 0.5); },
            ring == 0 ? rgb(0xaeb4ba, 0.9) : rgb(0x9aa0a6, 0.45));
    }
}

// ---------------------------------------------------------------------------------------------
// Knob

const Rgba greenLight = rgb(0x6fcf6a);
const Rgba greenDark = rgb(0x1d5a26);
const Rgba redLight = rgb(0xff7a5c);
const Rgba redDark = rgb(0x8e1712);

} // namespace

Canvas background()
{
    Canvas c(backgroundWidth, backgroundHeight);
    drawPanel(c);
    drawScrew(c, 9.5, 9.5, 30.0);
    drawScrew(c, backgroundWidth - 9.5, 9.5, -60.0);
    drawScrew(c, 9.5, backgroundHeight - 9.5, 75.0);
    drawScrew(c, backgroundWidth - 9.5, backgroundHeight - 9.5, 10.0);

    // Controls plate with the three knobs; Sens and Color shape the voice, Mix sits apart.
    drawPlate(c, 18, 26, 240, 122, 8);
    c.fill(
        {159, 38, 162, 112}, [](double x, double y) { return distance::capsule(x, y, 160.0, 40.0, 160.0, 110.0, 0.5); },
        rgb(0x000000, 0.45));
    c.fill(
        {160, 38, 163, 112}, [](double x, double y) { return distance::capsule(x, y, 161.0, 40.0, 161.0, 110.0, 0.5); },
        rgb(0xffffff, 0.08));
    for (const KnobPlace& k : knobPlaces) {
        const double cx = k.x + knobSize / 2.0, cy = k.y + knobSize / 2.0;
        drawKnobWell(c, cx, cy);
        drawCaption(c, k.caption, cx, 108.0);
    }

    // Name block on the right.
    const double nameX = 330.0;
    const StrokeFont::Style nameStyle{17.0, 2.5, 0.4};
    const double nameLeft = nameX - StrokeFont::measure("MyZumvoce", nameStyle) / 2.0;
    // "Zumvoce" starts where the Z of the whole name does, so the two colours set as one word.
    const double zumLeft = nameLeft + StrokeFont::measure("MyZ", nameStyle) - StrokeFont::measure("Z", nameStyle);
    const double nameBase = 72.0;
    StrokeFont::draw(c, "MyZumvoce", nameStyle, nameLeft, nameBase + 1.2, inkShadow, false);
    StrokeFont::draw(c, "My", nameStyle, nameLeft, nameBase, ink, false);
    StrokeFont::draw(c, "Zumvoce", nameStyle, zumLeft, nameBase, accent, false);

    const StrokeFont::Style vendorStyle{9.0, 1.35, 2.2};
    const double vendorBase = 96.0;
    const double vw = StrokeFont::measure("Velmor", vendorStyle);
    StrokeFont::draw(c, "Velmor", vendorStyle, nameX, vendorBase + 1.0, inkShadow);
    StrokeFont::draw(c, "Velmor", vendorStyle, nameX, vendorBase, rgb(0xa9aeb4));
    for (double side : {-1.0, 1.0}) {
        const double ax = nameX + side * (vw / 2.0 + 8.0), bx = nameX + side * (vw / 2.0 + 30.0), y = vendorBase - 4.5;
        c.fill(
            {std::min(ax, bx) - 2, y - 2, std::max(ax, bx) + 2, y + 2},
            [=](double x, double yy) { return distance::capsule(x, yy, ax, y, bx, y, 0.5); }, rgb(0xa9aeb4, 0.5));
    }

    drawMotif(c, 18, 138, backgroundWidth - 18, backgroundHeight - 22);
    return c;
}

Canvas knobFrame(double value)
{
    Canvas c(knobSize, knobSize);
    const double cx = knobSize / 2.0, cy = knobSize / 2.0;
    const double outerR = 19.6, ringR = 16.9, ringHw = 1.7, capR = 13.0, centreR = 5.0;
    const double angle = knobStartAngle + knobSweep * value;

    // Base disc carrying the ring; the only part that reaches the picture's edge.
    c.fill(
        around(cx, cy, outerR + 1), [=](double x, double y) { return distance::circle(x, y, cx, cy, outerR); },
        [=](double x, double y) {
            const double r = length(x - cx, y - cy) / outerR;
            const Rgba base = mix(rgb(0x24282d), rgb(0x15171a), r * r);
            return shade(base, -0.25 * clamp01((y - cy) / outerR));
        });
    // Lit upper rim of the base.
    c.fill(
        around(cx, cy, outerR + 1),
        [=](double x, double y) {
            const double d = distance::circle(x, y, cx, cy, outerR);
            return std::max(d, -d - 0.9);
        },
        [=](double, double y) { return rgb(0xffffff, 0.22 * clamp01((cy - y) / outerR)); });

    // Ring track, then the lit part of it up to the value.
    c.fill(
        around(cx, cy, outerR),
        [=](double x, double y) {
            return distance::arc(x, y, cx, cy, ringR, ringHw, knobStartAngle, knobStartAngle + knobSweep);
        },
        rgb(0x0a0d0b));
    c.fill(
        around(cx, cy, outerR),
        [=](double x, double y) {
            return std::fabs(distance::arc(x, y, cx, cy, ringR, ringHw, knobStartAngle, knobStartAngle + knobSweep)
                             + 0.45)
                   - 0.45;
        },
        rgb(0x3f5242, 0.75));
    if (value > 0.0) {
        auto lit = [=](double x, double y) {
            return distance::arc(x, y, cx, cy, ringR, ringHw - 0.15, knobStartAngle, angle);
        };
        c.fill(around(cx, cy, outerR), lit, [=](double x, double y) {
            const double t = clamp01(std::fabs(length(x - cx, y - cy) - ringR) / ringHw);
            return mix(rgb(0xe2ff9e), accent, t);
        });
    }

    // Shadow of the cap on the base.
    c.fill(
        around(cx, cy + 2, capR + 3),
        [=](double x, double y) { return distance::circle(x, y, cx + 0.4, cy + 1.3, capR); }, rgb(0x000000, 0.7), 1.6);
    // Green cap: a chamfered edge lit from the upper left around a flatter face.
    c.fill(
        around(cx, cy, capR + 1), [=](double x, double y) { return distance::circle(x, y, cx, cy, capR); },
        [=](double x, double y) {
            const double t = clamp01(0.5 + ((x - cx) * -0.55 + (y - cy) * -0.83) / (2.0 * capR));
            return mix(greenDark, greenLight, t);
        });
    c.fill(
        around(cx, cy, capR), [=](double x, double y) { return distance::circle(x, y, cx, cy, capR - 1.6); },
        [=](double x, double y) {
            const double t = clamp01(0.5 + ((x - cx) * -0.55 + (y - cy) * -0.83) / (2.0 * capR));
            return mix(rgb(0x2f8237), rgb(0x56b558), t);
        });
    // Soft highlight on the upper left of the face.
    c.fill(
        around(cx - 4, cy - 5, 8), [=](double x, double y) { return distance::circle(x, y, cx - 3.5, cy - 4.5, 3.5); },
        rgb(0xffffff, 0.16), 4.0);

    // Pointer from the red centre out to the edge of the face.
    double ax, ay, bx, by;
    distance::clockPoint(cx, cy, centreR + 1.6, angle, ax, ay);
    distance::clockPoint(cx, cy, capR - 2.4, angle, bx, by);
    c.fill(
        around(cx, cy, capR), [=](double x, double y) { return distance::capsule(x, y - 0.7, ax, ay, bx, by, 1.2); },
        rgb(0x000000, 0.45), 0.8);
    c.fill(
        around(cx, cy, capR), [=](double x, double y) { return distance::capsule(x, y, ax, ay, bx, by, 1.15); },
        rgb(0xf5f2e6));

    // Red centre: a small dome.
    c.fill(
        around(cx, cy + 1, centreR + 3),
        [=](double x, double y) { return distance::circle(x, y, cx + 0.3, cy + 0.9, centreR); }, rgb(0x000000, 0.55),
        1.2);
    c.fill(
        around(cx, cy, centreR + 1), [=](double x, double y) { return distance::circle(x, y, cx, cy, centreR); },
        [=](double x, double y) {
            const double r = clamp01(length(x - (cx - 1.6), y - (cy - 1.8)) / (centreR * 1.7));
            return mix(redLight, redDark, r);
        });
    c.fill(
        around(cx - 1.5, cy - 2, 3),
        [=](double x, double y) { return distance::circle(x, y, cx - 1.5, cy - 1.9, 1.1); }, rgb(0xffffff, 0.55), 1.1);
    return c;
}

Canvas knobStrip()
{
    Canvas strip(knobSize, knobSize * knobFrames);
    for (int k = 0; k < knobFrames; ++k)
        strip.draw(knobFrame(static_cast<double>(k) / (knobFrames - 1)), 0, k * knobSize);
    return strip;
}

} // namespace pictures
