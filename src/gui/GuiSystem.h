// What the toolkit needs from the system beside windows: the picture decoder, GDI+ and OLE
// start-up on Windows (no-ops elsewhere), and the calling thread's message queue.
// One implementation per back end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VSTGUI {

class CPixelBuffer;

// GDI+ start-up record, laid out as GDI+ reads it.
struct GdiplusStartupInput {
    std::uint32_t gdiplusVersion = 1;
    void* debugEventCallback = nullptr;
    int suppressBackgroundThread = 0; // BOOL
    int suppressExternalCodecs = 0;   // BOOL
};
typedef std::uintptr_t GdiplusToken; // 0: not started

// Starts GDI+ for pictures decoded from now on. Never from DllMain or a global constructor:
// GDI+ start-up and shut-down under the loader lock can deadlock.
bool startGdiplus(const GdiplusStartupInput& input, GdiplusToken* token);
// Ends what startGdiplus began; a token of 0 is ignored. Same rule as above.
void stopGdiplus(GdiplusToken token);

// OLE for the calling thread; uninitializeOle only after an initializeOle that returned true.
bool initializeOle();
void uninitializeOle();

// Decodes PNG bytes into straight 0xAARRGGBB pixels; false (and an empty picture) when the bytes
// are not a PNG that can be decoded.
bool decodePng(const unsigned char* data, std::size_t size, CPixelBuffer& picture);

// Removes one waiting message of the calling thread's queue (any window), translates and
// dispatches it; false when none was waiting.
bool dispatchOneMessage();
// The same for one waiting paint message only.
bool dispatchOnePaintMessage();

} // namespace VSTGUI
