/*
 * Draws text as strokes of even width, without any font file. Each character becomes polylines in
 * glyph units, which layout scales to pixels, flips to y growing downwards and places along a
 * moving pen as plain segments. Drawing then fills one box around them all, using the distance to
 * the nearest segment as the shape, so strokes that touch or cross merge instead of being painted
 * twice. The pen step is written out in both measure and layout; the two must stay equal or
 * centred text drifts.
 */
#include "StrokeFont.h"

#include "Distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Glyphs live in units: baseline at 0, capitals 10 high, lower case 7, descenders to -3.3,
// y growing upwards. Round letters overshoot the lines a little, as they must to look level.

namespace {

using Polyline = std::vector<double>;

// An elliptic arc from angle a0 to a1 in degrees (counter-clockwise positive, 0 along +x),
// flattened into runs of at most 6 degrees.
Polyline arc(double cx, double cy, double rx, double ry, double a0, double a1)
{
    // The floor of two steps keeps very short arcs bent; a sweep of 322 degrees gives 54 steps, so
    // 55 points.
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 6.0)));
    Polyline p;
    for (int i = 0; i <= steps; ++i) {
        const double a = trig::radians(a0 + (a1 - a0) * i / steps);
        p.push_back(cx + rx * trig::cos(a));
        p.push_back(cy + ry * trig::sin(a));
    }
    return p;
}

// An S-shaped pair of bowls: the top one open to the lower right, the bottom one to the upper left.
void addS(std::vector<Polyline>& strokes, double topRx, double bottomRx, double height)
{
    const double ry = height / 4.0, o = 0.1 * height / 10.0;
    const double cx = bottomRx;
    // The top bowl runs counter-clockwise and ends at its lowest point, while the bottom one
    // starts at its highest and runs clockwise. With height 10 the overshoot puts these at 4.9 and
    // 5.1, so both are pulled to 5.0 below.
    Polyline top = arc(cx, height * 0.75, topRx, ry + o, 28.0, 270.0);
    Polyline bottom = arc(cx, height * 0.25, bottomRx, ry + o, 90.0, -152.0);
    // Both bowls meet in the middle of the spine.
    top[top.size() - 1] = height / 2.0;
    bottom[1] = height / 2.0;
    strokes.push_back(top);
    strokes.push_back(bottom);
}

} // namespace

// Builds the glyph afresh on each call. Strokes are flat x, y lists, and width spans the centre
// lines, leaving the stroke's own thickness to measure and layout.
StrokeFont::Glyph StrokeFont::glyph(char c)
{
    Glyph g;
    auto& s = g.strokes;
    const double o = 0.15; // overshoot of round forms
    switch (c) {
    case 'C':
        s.push_back(arc(3.9, 5.0, 3.9, 5.0 + o, 42.0, 318.0));
        // The open side ends at the arc's tips, not at its full radius: 0.743 is the cosine of 42
        // degrees. 'c' and 'r' get their widths the same way.
        g.width = 3.9 + 3.9 * 0.743;
        break;
    case 'M':
        s.push_back({0, 0, 0, 10, 4.3, 2.4, 8.6, 10, 8.6, 0});
        g.width = 8.6;
        break;
    case 'S':
        addS(s, 2.85, 3.1, 10.0);
        g.width = 6.2;
        break;
    case 'V':
        s.push_back({0, 10, 3.8, 0, 7.6, 10});
        g.width = 7.6;
        // An advance below the width lets the next letter start 0.5 units sooner, under the
        // slanting arm.
        g.advance = 7.1;
        break;
    case 'Z':
        s.push_back({0.2, 10, 6.4, 10, 0, 0, 6.6, 0});
        g.width = 6.6;
        break;
    case 'a':
        s.push_back(arc(3.0, 3.5, 3.0, 3.5 + o, 0.0, 360.0));
        s.push_back({6.0, 7.0, 6.0, 0.0});
        g.width = 6.0;
        break;
    case 'c':
        s.push_back(arc(3.3, 3.5, 3.3, 3.5 + o, 48.0, 312.0));
        g.width = 3.3 + 3.3 * 0.669;
        break;
    case 'e':
        s.push_back(arc(3.2, 3.5, 3.2, 3.5 + o, 0.0, 322.0));
        s.push_back({0.0, 3.5, 6.4, 3.5});
        g.width = 6.4;
        break;
    case 'i':
        s.push_back({0, 0, 0, 7});
        // Two equal points make a segment of no length, which capsule turns into a round dot as
        // wide as the stroke.
        s.push_back({0, 9.6, 0, 9.6});
        break;
    case 'l':
        s.push_back({0, 0, 0, 10.6});
        break;
    case 'm':
        s.push_back({0, 0, 0, 7});
        // Going from 180 down to 0 passes over the top, giving an arch; 'u' goes up from 180 to
        // 360 and so passes underneath.
        s.push_back(arc(2.65, 4.4, 2.65, 2.6 + o, 180.0, 0.0));
        s.push_back({5.3, 4.4, 5.3, 0});
        s.push_back(arc(7.95, 4.4, 2.65, 2.6 + o, 180.0, 0.0));
        s.push_back({10.6, 4.4, 10.6, 0});
        g.width = 10.6;
        break;
    case 'n':
        s.push_back({0, 0, 0, 7});
        s.push_back(arc(3.0, 4.0, 3.0, 3.0 + o, 180.0, 0.0));
        s.push_back({6.0, 4.0, 6.0, 0});
        g.width = 6.0;
        break;
    case 'o':
        s.push_back(arc(3.35, 3.5, 3.35, 3.5 + o, 0.0, 360.0));
        g.width = 6.7;
        break;
    case 'r':
        s.push_back({0, 0, 0, 7});
        s.push_back(arc(3.3, 4.0, 3.3, 3.0 + o, 180.0, 62.0));
        g.width = 3.3 + 3.3 * 0.469;
        break;
    case 's':
        addS(s, 2.35, 2.6, 7.0);
        g.width = 5.2;
        break;
    case 'u':
        s.push_back({0, 7, 0, 3.0});
        s.push_back(arc(3.0, 3.0, 3.0, 3.0 + o, 180.0, 360.0));
        s.push_back({6.0, 7, 6.0, 0});
        g.width = 6.0;
        break;
    case 'v':
        s.push_back({0, 7, 3.1, 0, 6.2, 7});
        g.width = 6.2;
        g.advance = 5.8;
        break;
    case 'x':
        s.push_back({0, 0, 6.0, 7});
        s.push_back({0, 7, 6.0, 0});
        g.width = 6.0;
        break;
    case 'y':
        s.push_back({0, 7, 3.2, 0});
        s.push_back({6.4, 7, 1.7, -3.3});
        g.width = 6.4;
        g.advance = 6.0;
        break;
    default: // space and anything not drawn
        g.width = 3.0;
        break;
    }
    // Glyphs that set no advance of their own move the pen by their width.
    if (g.advance == 0.0)
        g.advance = g.width;
    return g;
}

double StrokeFont::measure(const std::string& text, const Style& style)
{
    const double unit = style.capHeight / 10.0;
    double x = 0.0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph g = glyph(text[i]);
        x +=
            (i + 1 < text.size() ? g.advance * unit + style.strokeWidth + style.tracking + 2.0 * unit : g.width * unit);
    }
    return x + style.strokeWidth;
}

std::vector<StrokeFont::Segment> StrokeFont::layout(const std::string& text, const Style& style, double x, double y)
{
    const double unit = style.capHeight / 10.0;
    std::vector<Segment> out;
    // Half a stroke in, so that the outer edge of a stem at glyph x 0 falls on x.
    double pen = x + style.strokeWidth / 2.0;
    for (char c : text) {
        const Glyph g = glyph(c);
        for (const auto& p : g.strokes) {
            // A single point would give the loop below no pair to join, so it becomes a
            // zero-length segment.
            if (p.size() == 2) { // a dot
                out.push_back({pen + p[0] * unit, y - p[1] * unit, pen + p[0] * unit, y - p[1] * unit});
                continue;
            }
            for (size_t i = 0; i + 3 < p.size(); i += 2)
                out.push_back({pen + p[i] * unit, y - p[i + 1] * unit, pen + p[i + 2] * unit, y - p[i + 3] * unit});
        }
        pen += g.advance * unit + style.strokeWidth + style.tracking + 2.0 * unit;
    }
    return out;
}

void StrokeFont::draw(Canvas& canvas, const std::string& text, const Style& style, double x, double y,
                      const Canvas::Paint& paint, bool centred)
{
    // Centred text takes x as its middle, otherwise as its left edge; y is the baseline in both
    // cases.
    if (centred)
        x -= measure(text, style) / 2.0;
    const std::vector<Segment> segs = layout(text, style, x, y);
    // Text of spaces alone has no segments, and the box below starts from the first one.
    if (segs.empty())
        return;
    const double hw = style.strokeWidth / 2.0;
    Canvas::Box box{segs[0].ax, segs[0].ay, segs[0].ax, segs[0].ay};
    for (const Segment& s : segs) {
        box.x0 = std::min({box.x0, s.ax, s.bx});
        box.x1 = std::max({box.x1, s.ax, s.bx});
        box.y0 = std::min({box.y0, s.ay, s.by});
        box.y1 = std::max({box.y1, s.ay, s.by});
    }
    // The segments are centre lines, so the box grows by half a stroke plus one pixel.
    box = {box.x0 - hw - 1.0, box.y0 - hw - 1.0, box.x1 + hw + 1.0, box.y1 + hw + 1.0};
    canvas.fill(
        box,
        [&segs, hw](double px, double py) {
            double d = std::numeric_limits<double>::max();
            for (const Segment& s : segs) {
                // Cheap rejection before the exact distance.
                const double minX = std::min(s.ax, s.bx), maxX = std::max(s.ax, s.bx);
                const double minY = std::min(s.ay, s.by), maxY = std::max(s.ay, s.by);
                const double gx = std::max({minX - px, 0.0, px - maxX}), gy = std::max({minY - py, 0.0, py - maxY});
                // The distance to a segment is at least gx and gy, less hw once the stroke is
                // counted, so such a segment cannot lower d.
                if (gx >= d + hw || gy >= d + hw)
                    continue;
                d = std::min(d, distance::capsule(px, py, s.ax, s.ay, s.bx, s.by, hw));
            }
            return d;
        },
        paint);
}

void StrokeFont::draw(Canvas& canvas, const std::string& text, const Style& style, double x, double y,
                      const Rgba& colour, bool centred)
{
    draw(
        canvas, text, style, x, y, [colour](double, double) { return colour; }, centred);
}
