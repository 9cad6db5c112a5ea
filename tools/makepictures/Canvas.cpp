/*
 * Paints shapes, given as signed distance functions, onto a floating-point picture and converts
 * the result to 8-bit pixels. Each fill turns distance into coverage, scales the paint's alpha by
 * it and blends the colour over what is there, so the order of calls is the stacking order. Pixels
 * stay premultiplied throughout, which lets one canvas be laid over another without a division;
 * only the final conversion goes back to straight colour.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// The edges may be given in falling order, as fill() does: with softness 3 a distance of 3 gives
// 0, 0 gives 0.5 and -3 gives 1. They must differ, or the division is by zero.
double smoothstep(double e0, double e1, double x)
{
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

unsigned char toByte(double v)
{
    return static_cast<unsigned char>(std::floor(clamp01(v) * 255.0 + 0.5));
}

} // namespace

Rgba rgb(int hex, double alpha)
{
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

Rgba mix(const Rgba& a, const Rgba& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Starts fully transparent. The cast comes first so that the product is computed in size_t rather
// than int.
Canvas::Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0.0)
{}

void Canvas::fill(const Box& bounds, const Distance& distance, const Paint& paint, double softness)
{
    constexpr int grid = 4;
    // One pixel of margin leaves room for the antialiased edge, and clipping to the canvas makes a
    // shape outside it an empty loop. Softness is not added, so the bounds of a soft shape must
    // already include its ramp.
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.x0)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.y0)) - 1);
    const int x1 = std::min(w, static_cast<int>(std::ceil(bounds.x1)) + 1);
    const int y1 = std::min(h, static_cast<int>(std::ceil(bounds.y1)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            double coverage;
            if (softness > 0.0) {
                coverage = smoothstep(softness, -softness, distance(cx, cy));
            } else {
                // Skip the sub-pixels when the pixel lies wholly on one side of the edge.
                const double d = distance(cx, cy);
                // A pixel's corner lies about 0.707 from its centre, so at 0.75 the edge cannot
                // cross it. This relies on the function giving true distances in pixels.
                if (d >= 0.75) {
                    coverage = 0.0;
                } else if (d <= -0.75) {
                    coverage = 1.0;
                } else {
                    coverage = 0.0;
                    for (int sy = 0; sy < grid; ++sy)
                        for (int sx = 0; sx < grid; ++sx) {
                            const double ds = distance(x + (sx + 0.5) / grid, y + (sy + 0.5) / grid);
                            // Scaled to sub-pixel widths of 0.25: an edge through the sample's
                            // centre counts 0.5, and one 0.125 away counts 0 or 1.
                            coverage += clamp01(0.5 - ds * grid);
                        }
                    coverage /= grid * grid;
                }
            }
            if (coverage <= 0.0)
                continue;
            const Rgba c = paint(cx, cy);
            const double a = clamp01(c.a) * coverage;
            double* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r * a + p[0] * (1.0 - a);
            p[1] = c.g * a + p[1] * (1.0 - a);
            p[2] = c.b * a + p[2] * (1.0 - a);
            p[3] = a + p[3] * (1.0 - a);
        }
    }
}

void Canvas::fill(const Box& bounds, const Distance& distance, const Rgba& colour, double softness)
{
    fill(
        bounds, distance, [colour](double, double) { return colour; }, softness);
}

void Canvas::draw(const Canvas& src, int ox, int oy)
{
    for (int y = 0; y < src.h; ++y) {
        const int ty = y + oy;
        if (ty < 0 || ty >= h)
            continue;
        for (int x = 0; x < src.w; ++x) {
            const int tx = x + ox;
            if (tx < 0 || tx >= w)
                continue;
            const double* s = &src.px[(static_cast<size_t>(y) * src.w + x) * 4];
            double* d = &px[(static_cast<size_t>(ty) * w + tx) * 4];
            // The source is already premultiplied, so it is added without multiplying by its alpha
            // again. The same formula serves the alpha channel.
            for (int i = 0; i < 4; ++i)
                d[i] = s[i] + d[i] * (1.0 - s[3]);
        }
    }
}

std::vector<unsigned char> Canvas::toRgba8() const
{
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const double* p = &px[i * 4];
        const unsigned char a = toByte(p[3]);
        unsigned char* o = &out[i * 4];
        // Alpha below half a step of 1/255 rounds to 0. Leaving here also keeps the division below
        // away from a zero alpha.
        if (a == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            o[c] = toByte(p[c] / p[3]);
        o[3] = a;
    }
    return out;
}
