/*
 * Creates a top-level window that is never made visible here, destroys it with the object, and
 * hands out waiting messages when pump is called.
 */
#include "ParentWindow.h"

#include <windows.h>

#include <cstring>

ParentWindow::ParentWindow()
{
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof(windowClass));
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZvParentWindow";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "ZvParentWindow", "host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 350, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
}

ParentWindow::~ParentWindow()
{
    if (window)
        DestroyWindow(static_cast<HWND>(window));
}

void ParentWindow::pump()
{
    MSG message;
    // The null window takes messages for every window of the calling thread; an empty queue ends
    // the loop without waiting.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
