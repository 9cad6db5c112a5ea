// A host's top-level window for editor tests: the editor opens as its child, the test reads the
// child's pixels back from the screen. X11 on Linux, Win32 on Windows (under Xvfb and wine).
#pragma once

#include <cstdint>
#include <vector>

class TestWindow {
public:
    TestWindow(int x, int y, int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool valid() const { return handle != nullptr; }
    // What the host hands the plug-in: the HWND, or the X11 window ID as a pointer.
    void* parent() const { return handle; }
    bool hasChild();
    // The host's own message handling between idle calls.
    void pump();
    // A left-button drag in the child window from (x, y) straight up by `up` pixels, in steps.
    void dragUp(int x, int y, int up);
    // The child window's pixels as 0xFFRRGGBB, row by row; empty without a child.
    std::vector<std::uint32_t> captureChild();

private:
    void* handle = nullptr;
    int width, height;
};
