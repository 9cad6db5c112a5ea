/*
 * Loads PNG pictures into pixel buffers and blends them into a drawing context. Both PNG
 * constructors go through decode, and a missing or undecodable picture leaves an empty buffer
 * instead of raising an error, so callers ask isLoaded. getResourceSize takes a separate path that
 * reads only the header and leaves the decode count alone.
 */
#include "CBitmap.h"

#include "CDrawContext.h"
#include "GuiSystem.h"
#include "Platform.h"

#include <atomic>
#include <cstring>

namespace VSTGUI {

namespace {
std::atomic<long> decodeCount{0};
}

CBitmap::CBitmap(int resourceId) : resourceId(resourceId)
{
    std::size_t size = 0;
    const unsigned char* png = platform::findResource("PNG", resourceId, &size);
    if (png != nullptr)
        decode(png, size);
}

CBitmap::CBitmap(const unsigned char* png, std::size_t size)
{
    if (png != nullptr)
        decode(png, size);
}

CBitmap::CBitmap(const CPixelBuffer& pixels) : pixels(pixels)
{}

void CBitmap::decode(const unsigned char* png, std::size_t size)
{
    // Counts attempts, so a PNG that fails to decode is included.
    decodeCount.fetch_add(1, std::memory_order_relaxed);
    // Drops whatever a failed decode left behind, so that isLoaded reports false.
    if (!decodePng(png, size, pixels))
        pixels = CPixelBuffer();
}

bool CBitmap::getResourceSize(int resourceId, int* width, int* height)
{
    *width = 0;
    *height = 0;
    std::size_t size = 0;
    const unsigned char* png = platform::findResource("PNG", resourceId, &size);
    // The eight signature bytes, then the first chunk, which must be IHDR: length 13, the type,
    // width and height as big-endian 32-bit numbers.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char header[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The 24 bytes are signature, chunk length and type, width and height; the size is tested
    // first so that no later read passes the end.
    if (png == nullptr || size < 24 || std::memcmp(png, signature, 8) != 0 || std::memcmp(png + 8, header, 8) != 0)
        return false;
    // Bytes 0, 0, 1, 44 give 300. The casts come before the shifts because a byte of 128 or more
    // shifted by 24 would overflow an int.
    auto number = [](const unsigned char* p) {
        return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16)
               | (static_cast<unsigned long>(p[2]) << 8) | static_cast<unsigned long>(p[3]);
    };
    unsigned long w = number(png + 16), h = number(png + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) // what the decoder refuses too
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

long CBitmap::getDecodeCount()
{
    return decodeCount.load(std::memory_order_relaxed);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context != nullptr)
        context->blendPixels(pixels, rect, offset);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context != nullptr)
        context->blendPixels(pixels, rect, offset);
}

} // namespace VSTGUI
