/*
 * Writes 32-bit pixels, alpha in the top byte, into the target picture. blendPixels and copyPixels
 * both run through transfer and differ only in how they combine a source pixel with the one
 * beneath. The clip rectangle is kept inside the target, so the pixel loops need no bounds check
 * of their own. Mouse questions are passed on to the frame.
 */
#include "CDrawContext.h"

#include "CFrame.h"

namespace VSTGUI {

namespace {

// The sum is at most 255 * 255 + 127 = 65152, far inside 32 bits. Example: s 200, d 100 and a 128
// give 38427 / 255 = 150.
inline std::uint32_t mix(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    // 255 is odd, so (n + 127) / 255 is n / 255 rounded to nearest with no ties.
    return (s * a + d * (255 - a) + 127) / 255;
}

} // namespace

CDrawContext::CDrawContext(CFrame* frame, CPixelBuffer* target, void* systemContext, void* window)
    : frame(frame), target(target), systemContext(systemContext), window(window)
{
    resetClipRect();
}

void CDrawContext::setClipRect(const CRect& clip)
{
    // Starting from the whole target makes a new clip replace the old one instead of narrowing it.
    resetClipRect();
    clipRect = clipRect.intersection(clip);
}

void CDrawContext::resetClipRect()
{
    clipRect = target ? CRect(0, 0, target->getWidth(), target->getHeight()) : CRect();
}

std::uint32_t CDrawContext::blendPixel(std::uint32_t source, std::uint32_t destination)
{
    std::uint32_t a = source >> 24;
    // This shortcut and the next return what the formula below would give, without its divisions.
    if (a == 255)
        return source;
    if (a == 0)
        return destination;
    std::uint32_t r = mix((source >> 16) & 0xFF, (destination >> 16) & 0xFF, a);
    std::uint32_t g = mix((source >> 8) & 0xFF, (destination >> 8) & 0xFF, a);
    std::uint32_t b = mix(source & 0xFF, destination & 0xFF, a);
    // Over an opaque pixel the result stays opaque, a + (255 - a) = 255; alpha 128 over 128 gives
    // 128 + 64 = 192.
    std::uint32_t outA = a + ((destination >> 24) * (255 - a) + 127) / 255;
    return (outA << 24) | (r << 16) | (g << 8) | b;
}

template <typename Combine>
void CDrawContext::transfer(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset,
                            Combine combine)
{
    if (target == nullptr || source.isEmpty())
        return;
    // The destination rectangle, cut to the clip and to where the source has pixels.
    CRect sourceArea(destination.left - sourceOffset.h, destination.top - sourceOffset.v,
                     destination.left - sourceOffset.h + source.getWidth(),
                     destination.top - sourceOffset.v + source.getHeight());
    CRect area = destination.intersection(clipRect).intersection(sourceArea);
    if (area.isEmpty())
        return;
    // Turns a target position into a source position: with destination.left 10 and an offset of 4,
    // dx is -6 and column 10 reads source column 4.
    int dx = sourceOffset.h - destination.left;
    int dy = sourceOffset.v - destination.top;
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* out = target->row(y);
        const std::uint32_t* in = source.row(y + dy);
        for (int x = area.left; x < area.right; ++x)
            out[x] = combine(in[x + dx], out[x]);
    }
}

void CDrawContext::blendPixels(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset)
{
    // A lambda rather than the function's address, so that the call is inlined in the pixel loop.
    transfer(source, destination, sourceOffset, [](std::uint32_t s, std::uint32_t d) { return blendPixel(s, d); });
}

void CDrawContext::copyPixels(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset)
{
    transfer(source, destination, sourceOffset, [](std::uint32_t s, std::uint32_t) { return s; });
}

void CDrawContext::fillRect(const CRect& rect, std::uint32_t argb)
{
    if (target == nullptr)
        return;
    CRect area = rect.intersection(clipRect);
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* out = target->row(y);
        for (int x = area.left; x < area.right; ++x)
            out[x] = argb;
    }
}

long CDrawContext::getMouseButtons() const
{
    return frame ? frame->getCurrentButtons() : 0;
}

void CDrawContext::getMouseLocation(CPoint& where) const
{
    where = frame ? frame->getCurrentMouseLocation() : CPoint();
}

} // namespace VSTGUI
