// An in-memory 32-bit picture: one 0xAARRGGBB word per pixel, rows top to bottom, colours not
// premultiplied. In memory (little-endian) a pixel is the bytes B, G, R, A: the layout of a
// top-down 32-bit DIB and of a GDI+ 32bppARGB lock, so back ends blit or fill it without
// converting. Every picture of the toolkit, decoded or drawn, is one of these.
#pragma once

#include <cstdint>
#include <vector>

namespace VSTGUI {

class CPixelBuffer {
public:
    CPixelBuffer() = default;
    CPixelBuffer(int width, int height, std::uint32_t fill = 0);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    std::uint32_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* data() const { return pixels.data(); }
    std::uint32_t* data() { return pixels.data(); }

    static std::uint32_t alphaOf(std::uint32_t argb) { return argb >> 24; }

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

} // namespace VSTGUI
