// System services of the toolkit on Linux: PNG decoding with libpng; GDI+ and OLE do not exist
// here, so their start and stop do nothing.
#include "CPixelBuffer.h"
#include "GuiSystem.h"

#include <png.h>

#include <cstring>

namespace VSTGUI {

bool startGdiplus(const GdiplusStartupInput&, GdiplusToken* token)
{
    *token = 0;
    return true;
}

void stopGdiplus(GdiplusToken)
{}

bool initializeOle()
{
    return false; // nothing to undo
}

void uninitializeOle()
{}

bool decodePng(const unsigned char* data, std::size_t size, CPixelBuffer& picture)
{
    picture = CPixelBuffer();
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // B, G, R, A bytes: one little-endian 0xAARRGGBB word per pixel. Eight-bit output keeps the
    // file's values (no premultiplication; a file without gamma information is taken as sRGB).
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    CPixelBuffer decoded(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture = std::move(decoded);
    return true;
}

} // namespace VSTGUI
