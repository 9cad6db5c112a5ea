// An RGBA picture that shapes are painted onto with per-pixel coverage.
#pragma once

#include <functional>
#include <vector>

// Straight (non-premultiplied) colour, components 0..1.
struct Rgba {
    double r, g, b, a;
};

Rgba rgb(int hex, double alpha = 1.0);
Rgba mix(const Rgba& a, const Rgba& b, double t);

class Canvas {
public:
    // Signed distance in pixels from a point to a shape's edge, negative inside.
    using Distance = std::function<double(double x, double y)>;
    // Colour of the paint at a point.
    using Paint = std::function<Rgba(double x, double y)>;

    struct Box {
        double x0, y0, x1, y1;
    };

    Canvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    // Paints the shape over what is there. Coverage is the share of a 4 x 4 grid of sub-pixels
    // inside the shape, each sub-pixel itself box-filtered by its distance to the edge; with a
    // positive softness the edge is instead a smooth ramp that many pixels wide (shadows, glows).
    // Only pixels touching `bounds` are visited.
    void fill(const Box& bounds, const Distance& distance, const Paint& paint, double softness = 0.0);
    void fill(const Box& bounds, const Distance& distance, const Rgba& colour, double softness = 0.0);

    // Composites `src` over this canvas with its top-left corner at (x, y).
    void draw(const Canvas& src, int x, int y);

    // Rows of 8-bit straight RGBA, top to bottom; fully transparent pixels are written as 0, 0, 0, 0.
    std::vector<unsigned char> toRgba8() const;

private:
    int w, h;
    std::vector<double> px; // premultiplied RGBA
};
