// Drawing into a frame's in-memory picture. Alpha blending is integer arithmetic on straight
// (not premultiplied) 8-bit channels, rounded to nearest, so every back end gets the same pixels.
#pragma once

#include "CPixelBuffer.h"
#include "CRect.h"

#include <cstdint>

namespace VSTGUI {

class CFrame;

class CDrawContext {
public:
    // systemContext and window are the back end's device context and window, when there are any.
    CDrawContext(CFrame* frame, CPixelBuffer* target, void* systemContext = nullptr, void* window = nullptr);

    CPixelBuffer* getTarget() const { return target; }
    CFrame* getFrame() const { return frame; }
    void* getSystemContext() const { return systemContext; }
    void* getWindow() const { return window; }

    // Nothing is drawn outside the clip rectangle; it starts as the whole target.
    void setClipRect(const CRect& clip);
    const CRect& getClipRect() const { return clipRect; }
    void resetClipRect();

    // Source pixels from sourceOffset on, blended by their alpha over the destination rectangle.
    void blendPixels(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset);
    // Source pixels copied as they are, alpha included.
    void copyPixels(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset);
    void fillRect(const CRect& rect, std::uint32_t argb);

    // One source pixel over one destination pixel:
    // colour = (s * a + d * (255 - a) + 127) / 255, alpha = a + (da * (255 - a) + 127) / 255.
    static std::uint32_t blendPixel(std::uint32_t source, std::uint32_t destination);

    // Buttons and modifiers held at the event being handled (CButton bits).
    long getMouseButtons() const;
    void getMouseLocation(CPoint& where) const;

private:
    template <typename Combine>
    void transfer(const CPixelBuffer& source, const CRect& destination, const CPoint& sourceOffset, Combine combine);

    CFrame* frame;
    CPixelBuffer* target;
    void* systemContext;
    void* window;
    CRect clipRect;
};

} // namespace VSTGUI
