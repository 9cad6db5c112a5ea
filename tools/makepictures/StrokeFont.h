// A small rounded sans-serif drawn as strokes of constant width: every glyph is a few polylines
// (straight runs and flattened elliptic arcs) that are painted as round-capped segments.
#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

class StrokeFont {
public:
    struct Segment {
        double ax, ay, bx, by;
    };

    struct Style {
        double capHeight;   // pixels from baseline to the top of a capital
        double strokeWidth; // pixels
        double tracking;    // extra pixels between letters
    };

    // Width in pixels of `text` set in `style`, from the left edge of the first stroke to the
    // right edge of the last.
    static double measure(const std::string& text, const Style& style);

    // Segments of `text` with the left edge of its first stroke at x and its baseline at y.
    static std::vector<Segment> layout(const std::string& text, const Style& style, double x, double y);

    // Paints `text` centred on x (or starting at x when `centred` is false) on baseline y.
    static void draw(Canvas& canvas, const std::string& text, const Style& style, double x, double y,
                     const Canvas::Paint& paint, bool centred = true);
    static void draw(Canvas& canvas, const std::string& text, const Style& style, double x, double y,
                     const Rgba& colour, bool centred = true);

private:
    struct Glyph {
        double width = 0.0;   // units from the leftmost to the rightmost stroke centre
        double advance = 0.0; // units to the next glyph, before the fixed gap, stroke width and tracking
        std::vector<std::vector<double>> strokes; // polylines, x y pairs in units
    };

    static Glyph glyph(char c);
};
