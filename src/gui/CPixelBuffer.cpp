/*
 * Makes a picture of one size filled with one colour; a width or height of zero or less leaves it
 * empty.
 */
#include "CPixelBuffer.h"

namespace VSTGUI {

CPixelBuffer::CPixelBuffer(int width, int height, std::uint32_t fill)
{
    if (width <= 0 || height <= 0)
        return;
    this->width = width;
    this->height = height;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

} // namespace VSTGUI
