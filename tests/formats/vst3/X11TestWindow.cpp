/*
 * Opens a real X11 window for an editor to live in, sends it synthetic mouse events and reads its
 * pixels back. The methods share one display connection, and handle holds the window's ID, set
 * only if the display could be opened. The editor is looked up as the window's first child on each
 * call, so it has to be attached first. Requests are buffered by Xlib, so the methods synchronize
 * with the server where a later step relies on them.
 */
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

// Returns 0 for a window without children. The sync first has the server work through this
// connection's pending requests, and the list the query allocates has to be freed by the caller.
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
    // Waits until the window is really on screen. The loop ends only because StructureNotifyMask
    // was selected before mapping; without it no MapNotify would arrive.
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
    // Motion events are filled through xbutton too: the two structures share their layout up to
    // state. After that is_hint takes the place where button begins, so it is set separately.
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
    // An event's state describes the buttons just before it, so the press carries 0 while the
    // moves and the release carry Button1Mask.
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
    // The server's own pixel values: the two editors are compared with each other, so no decoding
    // of the visual's masks stands between them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
        }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return pixels;
}
