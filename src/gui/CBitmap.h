// A picture decoded once into plain memory. Releasing it (forget) frees memory only: no
// decoder or system call is involved, so it may happen at library unload.
#pragma once

#include "CPixelBuffer.h"
#include "CRect.h"
#include "CReferenceCounter.h"

#include <cstddef>

namespace VSTGUI {

class CDrawContext;

class CBitmap : public CReferenceCounter {
public:
    // The PNG resource of that id in this module; 0 x 0 when there is none or it does not decode.
    explicit CBitmap(int resourceId);
    // PNG bytes in memory.
    CBitmap(const unsigned char* png, std::size_t size);
    // Pixels already in memory.
    explicit CBitmap(const CPixelBuffer& pixels);

    int getWidth() const { return pixels.getWidth(); }
    int getHeight() const { return pixels.getHeight(); }
    int getResourceId() const { return resourceId; }
    bool isLoaded() const { return !pixels.isEmpty(); }
    const CPixelBuffer& getPixels() const { return pixels; }

    // The rectangle filled from the picture, starting at offset, blended by the picture's alpha.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    // The same: the PNG pictures carry their transparency in their alpha.
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));

    // The size of the PNG resource of that id from its header alone, without decoding it; false
    // (and 0 x 0) when there is no such resource or its header is not a PNG's.
    static bool getResourceSize(int resourceId, int* width, int* height);

    // How many PNG decodes this process has made: shows that cached pictures are not decoded again.
    static long getDecodeCount();

private:
    void decode(const unsigned char* png, std::size_t size);

    int resourceId = 0;
    CPixelBuffer pixels;
};

} // namespace VSTGUI
