// System services of the toolkit on Windows: PNG decoding through the GDI+ flat API, GDI+ and
// OLE start-up, the thread's message queue.
#include "CPixelBuffer.h"
#include "GuiSystem.h"

#include <windows.h>
#include <ole2.h>
#include <shlwapi.h>

#include <cstring>

// The few GDI+ flat-API entries used, declared here rather than through MinGW's C++ wrapper headers.
namespace {

struct GpRect {
    INT X, Y, Width, Height;
};

struct GpBitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    INT PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

constexpr INT kPixelFormat32bppARGB = 0x0026200A;
constexpr UINT kImageLockModeRead = 1;
constexpr int kGdiplusOk = 0;

} // namespace

extern "C" {
int WINAPI GdiplusStartup(ULONG_PTR* token, const VSTGUI::GdiplusStartupInput* input, void* output);
void WINAPI GdiplusShutdown(ULONG_PTR token);
int WINAPI GdipCreateBitmapFromStream(IStream* stream, void** bitmap);
int WINAPI GdipGetImageWidth(void* image, UINT* width);
int WINAPI GdipGetImageHeight(void* image, UINT* height);
int WINAPI GdipBitmapLockBits(void* bitmap, const GpRect* rect, UINT flags, INT format, GpBitmapData* data);
int WINAPI GdipBitmapUnlockBits(void* bitmap, GpBitmapData* data);
int WINAPI GdipDisposeImage(void* image);
}

static_assert(sizeof(VSTGUI::GdiplusStartupInput) == 3 * 4 + sizeof(void*) + (sizeof(void*) == 8 ? 4 : 0),
              "GDI+ start-up record layout");
static_assert(sizeof(VSTGUI::GdiplusToken) == sizeof(ULONG_PTR), "GDI+ token size");

namespace VSTGUI {

bool startGdiplus(const GdiplusStartupInput& input, GdiplusToken* token)
{
    ULONG_PTR started = 0;
    if (GdiplusStartup(&started, &input, nullptr) != kGdiplusOk) {
        *token = 0;
        return false;
    }
    *token = static_cast<GdiplusToken>(started);
    return true;
}

void stopGdiplus(GdiplusToken token)
{
    if (token != 0)
        GdiplusShutdown(static_cast<ULONG_PTR>(token));
}

bool initializeOle()
{
    // S_FALSE: already initialised on this thread, which still needs the matching uninitialise.
    HRESULT result = OleInitialize(nullptr);
    return result == S_OK || result == S_FALSE;
}

void uninitializeOle()
{
    OleUninitialize();
}

bool decodePng(const unsigned char* data, std::size_t size, CPixelBuffer& picture)
{
    picture = CPixelBuffer();
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF)
        return false;
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (stream == nullptr)
        return false;
    bool decoded = false;
    void* bitmap = nullptr;
    if (GdipCreateBitmapFromStream(stream, &bitmap) == kGdiplusOk && bitmap != nullptr) {
        UINT width = 0, height = 0;
        GdipGetImageWidth(bitmap, &width);
        GdipGetImageHeight(bitmap, &height);
        GpRect area{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
        GpBitmapData locked;
        std::memset(&locked, 0, sizeof(locked));
        if (width > 0 && height > 0 && width <= 16384 && height <= 16384
            && GdipBitmapLockBits(bitmap, &area, kImageLockModeRead, kPixelFormat32bppARGB, &locked) == kGdiplusOk) {
            // 32bppARGB is straight alpha, B, G, R, A bytes: our pixel layout, row by row.
            CPixelBuffer out(static_cast<int>(width), static_cast<int>(height));
            const unsigned char* source = static_cast<const unsigned char*>(locked.Scan0);
            for (UINT y = 0; y < height; ++y)
                std::memcpy(out.row(static_cast<int>(y)), source + static_cast<std::ptrdiff_t>(y) * locked.Stride,
                            static_cast<std::size_t>(width) * 4);
            GdipBitmapUnlockBits(bitmap, &locked);
            picture = std::move(out);
            decoded = true;
        }
        // The bitmap reads from the stream: dispose of it before releasing the stream.
        GdipDisposeImage(bitmap);
    }
    stream->Release();
    return decoded;
}

namespace {

bool dispatchWaiting(UINT first, UINT last)
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, first, last, PM_REMOVE))
        return false;
    if (message.message == WM_QUIT) {
        // The host's own loop must still see it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return true;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

} // namespace

bool dispatchOneMessage()
{
    return dispatchWaiting(0, 0);
}

bool dispatchOnePaintMessage()
{
    return dispatchWaiting(WM_PAINT, WM_PAINT);
}

} // namespace VSTGUI
