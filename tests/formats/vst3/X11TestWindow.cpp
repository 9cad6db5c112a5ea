#include "TestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace {

// One connection for the whole program: an X server resets when its last client leaves.
Display* display()
{
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

Window childOf(Window window)
{
    Window root = 0, up = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    XSync(display(), False);
    if (XQueryTree(display(), window, &root, &up, &children, &count) && count > 0)
        found = children[0];
    if (children)
        XFree(children);
    return found;
}

} // namespace

TestWindow::TestWindow(int x, int y, int width, int height) : width(width), height(height)
{
    Display* d = display();
    if (d == nullptr)
        return;
    Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, width, height, 0, 0, 0);
    XSelectInput(d, window, StructureNotifyMask);
    XMapWindow(d, window);
    for (XEvent event; XNextEvent(d, &event), event.type != MapNotify;) {}
    handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

TestWindow::~TestWindow()
{
    if (handle) {
        XDestroyWindow(display(), static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)));
        XSync(display(), False);
    }
}

bool TestWindow::hasChild()
{
    return childOf(static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle))) != 0;
}

void TestWindow::pump()
{
    XSync(display(), False);
}

void TestWindow::dragUp(int x, int y, int up)
{
    Window child = childOf(static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)));
    auto send = [&](int type, int atY, unsigned state, unsigned button) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display();
        event.xbutton.window = child;
        event.xbutton.root = DefaultRootWindow(display());
        event.xbutton.x = x;
        event.xbutton.y = atY;
        event.xbutton.state = state;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        long mask = type == ButtonPress     ? ButtonPressMask
                    : type == ButtonRelease ? ButtonReleaseMask
                                            : PointerMotionMask;
        if (type == MotionNotify) {
            event.xmotion.is_hint = NotifyNormal;
            event.xmotion.state = state;
        }
        XSendEvent(display(), child, True, mask, &event);
    };
    send(ButtonPress, y, 0, Button1);
    for (int step = 1; step <= 10; ++step)
        send(MotionNotify, y - up * step / 10, Button1Mask, 0);
    send(ButtonRelease, y - up, Button1Mask, Button1);
    XSync(display(), False);
}

std::vector<std::uint32_t> TestWindow::captureChild()
{
    std::vector<std::uint32_t> pixels;
    Window child = childOf(static_cast<Window>(reinterpret_cast<std::uintptr_t>(handle)));
    if (child == 0)
        return pixels;
    XImage* image = XGetImage(display(), child, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    auto channel = [](unsigned long pixel, unsigned long mask) {
        unsigned long top = mask >> shiftOf(mask);
        return static_cast<std::uint32_t>(((pixel & mask) >> shiftOf(mask)) * 255 / (top ? top : 1));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(0xFF000000u | channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8
                             | channel(p, image->blue_mask));
        }
    XDestroyImage(image);
    return pixels;
}
