/*
 * Opens a real top-level window for an editor to live in and lets a test drag in it and read its
 * pixels. The constructor stores the window in handle, and only once creation has succeeded. The
 * other methods look up the window's first child at the moment of the call, so an editor has to be
 * attached before dragUp() or captureChild() has something to act on. Posted input and the
 * editor's timers take effect only while pump() runs the message loop, on the thread that created
 * the window.
 */
#include "TestWindow.h"

#include <windows.h>

namespace {

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* windowClass()
{
    // A class name can be registered once per process, so a second window finds the flag set and
    // goes straight to the name.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = hostWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "ZvVst3TestHost";
        RegisterClassA(&windowClass);
        registered = true;
    }
    return "ZvVst3TestHost";
}

} // namespace

TestWindow::TestWindow(int x, int y, int width, int height) : width(width), height(height)
{
    // width and height are meant for the client area. AdjustWindowRect adds the frame around it
    // and moves left and top below zero, so the outer size is taken as a difference.
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window =
        CreateWindowExA(0, windowClass(), "MyZumvoce", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr)
        return;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    handle = window;
}

TestWindow::~TestWindow()
{
    if (handle)
        DestroyWindow(static_cast<HWND>(handle));
}

bool TestWindow::hasChild()
{
    return GetWindow(static_cast<HWND>(handle), GW_CHILD) != nullptr;
}

void TestWindow::pump()
{
    // The host's messages, timers included: they drive the VST 3 editor's idle.
    for (int round = 0; round < 5; ++round) {
        MSG message;
        // Windows produces timer messages only when they are due and nothing else is waiting. Five
        // rounds with a 5 ms sleep give short timers about 25 ms to come due.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

void TestWindow::dragUp(int x, int y, int up)
{
    HWND child = GetWindow(static_cast<HWND>(handle), GW_CHILD);
    // Sent, not posted: the call returns after the child has handled the press, so the button is
    // down before the first move.
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 10; ++step) {
        // Window coordinates grow downwards, so up is subtracted. Multiplying before dividing
        // keeps the steps even: up = 25 gives 2, 5, 7 and ends exactly at 25.
        PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - up * step / 10));
        pump();
    }
    PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(x, y - up));
    pump();
}

std::vector<std::uint32_t> TestWindow::captureChild()
{
    std::vector<std::uint32_t> pixels;
    HWND child = GetWindow(static_cast<HWND>(handle), GW_CHILD);
    if (child == nullptr)
        return pixels;
    HDC screen = GetDC(child);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from top to bottom. At 32 bits a pixel the rows have no
    // padding, so width * height values can be copied in one piece.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        // GDI may batch its drawing; the flush completes the copy before the bits are read
        // directly.
        GdiFlush();
        const std::uint32_t* p = static_cast<const std::uint32_t*>(bits);
        pixels.assign(p, p + width * height);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, old);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(child, screen);
    // The screen has no alpha: the captured byte means nothing.
    for (std::uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    return pixels;
}
