#include "CBitmap.h"

#include "CDrawContext.h"
#include "GuiSystem.h"
#include "Platform.h"

#include <atomic>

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
    decodeCount.fetch_add(1, std::memory_order_relaxed);
    if (!decodePng(png, size, pixels))
        pixels = CPixelBuffer();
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
