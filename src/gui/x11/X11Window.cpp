// The frame's window on Linux: a child window of the X11 window the host passes to open, on a
// display connection of the toolkit's own. It shows the frame's picture with XPutImage and turns
// pointer, wheel and key events into calls on the frame; the host's editor idle pumps the
// connection (dispatchOneMessage). Keys arrive when the host gives the window the focus, or
// through the host's key requests; the editor does not take the focus itself, since a focus
// request on a window that is not viewable is an X error, and Xlib's default handler ends the
// host. Without a parent or a display the frame stays in memory only.
#include "CFrame.h"
#include "CPlatformWindow.h"
#include "GuiSystem.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VSTGUI {

namespace {

class X11Window;

Display* display = nullptr;
std::vector<X11Window*> windows;

long buttonsOf(unsigned int state)
{
    long buttons = 0;
    if (state & Button1Mask)
        buttons |= kLButton;
    if (state & Button2Mask)
        buttons |= kMButton;
    if (state & Button3Mask)
        buttons |= kRButton;
    if (state & ShiftMask)
        buttons |= kShift;
    if (state & ControlMask)
        buttons |= kControl;
    if (state & Mod1Mask)
        buttons |= kAlt;
    return buttons;
}

long buttonBit(unsigned int button)
{
    switch (button) {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

VstKeyCode keyCodeOf(XKeyEvent& event)
{
    VstKeyCode keyCode;
    if (event.state & ShiftMask)
        keyCode.modifier |= MODIFIER_SHIFT;
    if (event.state & Mod1Mask)
        keyCode.modifier |= MODIFIER_ALTERNATE;
    if (event.state & ControlMask)
        keyCode.modifier |= MODIFIER_CONTROL;
    KeySym symbol = XLookupKeysym(&event, 0);
    switch (symbol) {
    case XK_BackSpace:
        keyCode.virt = VKEY_BACK;
        break;
    case XK_Tab:
        keyCode.virt = VKEY_TAB;
        break;
    case XK_Return:
        keyCode.virt = VKEY_RETURN;
        break;
    case XK_Escape:
        keyCode.virt = VKEY_ESCAPE;
        break;
    case XK_space:
        keyCode.virt = VKEY_SPACE;
        break;
    case XK_End:
        keyCode.virt = VKEY_END;
        break;
    case XK_Home:
        keyCode.virt = VKEY_HOME;
        break;
    case XK_Left:
        keyCode.virt = VKEY_LEFT;
        break;
    case XK_Up:
        keyCode.virt = VKEY_UP;
        break;
    case XK_Right:
        keyCode.virt = VKEY_RIGHT;
        break;
    case XK_Down:
        keyCode.virt = VKEY_DOWN;
        break;
    case XK_Page_Up:
        keyCode.virt = VKEY_PAGEUP;
        break;
    case XK_Page_Down:
        keyCode.virt = VKEY_PAGEDOWN;
        break;
    default:
        if (symbol >= 0x20 && symbol < 0x7F)
            keyCode.character = static_cast<int>(symbol);
    }
    return keyCode;
}

class X11Window : public CPlatformWindow {
public:
    X11Window(CFrame* frame, Window window);
    ~X11Window() override;

    void invalidRect(const CRect& rect) override
    {
        present(rect);
        XFlush(display);
    }
    void* getSystemHandle() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    void handle(XEvent& event);
    // Copies that part of the frame's picture into the window.
    void present(const CRect& rect);

    CFrame* frame;
    Window window;

private:
    std::uint32_t pixelValue(std::uint32_t argb) const;

    GC gc = nullptr;
    XImage* image = nullptr;
    bool directPixels = false; // the server's pixels are our 0x00RRGGBB words
};

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

X11Window::X11Window(CFrame* frame, Window window) : frame(frame), window(window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int width = frame->getViewSize().width(), height = frame->getViewSize().height();
    image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image != nullptr) {
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
        directPixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000
                       && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    }
    gc = XCreateGC(display, window, 0, nullptr);
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

X11Window::~X11Window()
{
    if (image != nullptr)
        XDestroyImage(image); // frees the pixel copy too
    if (gc != nullptr)
        XFreeGC(display, gc);
    if (window != 0) {
        // The host may have destroyed its window, and ours with it, before it closed the editor:
        // Xlib's default handler would end the process over that BadWindow.
        XErrorHandler previous = XSetErrorHandler(ignoreErrors);
        XDestroyWindow(display, window);
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // The connection lives while frames do; its events belong to nobody once the last is gone.
    if (windows.empty()) {
        XCloseDisplay(display);
        display = nullptr;
    } else {
        XFlush(display);
    }
}

std::uint32_t X11Window::pixelValue(std::uint32_t argb) const
{
    auto channel = [](std::uint32_t value, unsigned long mask) {
        if (mask == 0)
            return 0ul;
        int shift = shiftOf(mask);
        unsigned long top = mask >> shift;
        return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
    };
    return static_cast<std::uint32_t>(channel((argb >> 16) & 0xFF, image->red_mask)
                                      | channel((argb >> 8) & 0xFF, image->green_mask)
                                      | channel(argb & 0xFF, image->blue_mask));
}

void X11Window::present(const CRect& rect)
{
    if (window == 0 || image == nullptr || image->data == nullptr)
        return;
    const CPixelBuffer& picture = frame->getPicture();
    CRect area = rect.intersection(CRect(0, 0, picture.getWidth(), picture.getHeight()));
    if (area.isEmpty())
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* in = picture.row(y);
        if (directPixels) {
            std::uint32_t* out =
                reinterpret_cast<std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            for (int x = area.left; x < area.right; ++x)
                out[x] = in[x] & 0x00FFFFFFu;
        } else {
            for (int x = area.left; x < area.right; ++x)
                XPutPixel(image, x, y, pixelValue(in[x]));
        }
    }
    XPutImage(display, window, gc, image, area.left, area.top, area.left, area.top, static_cast<unsigned>(area.width()),
              static_cast<unsigned>(area.height()));
}

void X11Window::handle(XEvent& event)
{
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        present(CRect(e.x, e.y, e.x + e.width, e.y + e.height));
        XFlush(display);
        break;
    }
    case ButtonPress: {
        const XButtonEvent& e = event.xbutton;
        CPoint where(e.x, e.y);
        if (e.button == Button4 || e.button == Button5) {
            frame->onWheel(where, e.button == Button4 ? 1.0f : -1.0f, buttonsOf(e.state));
            break;
        }
        frame->onMouseDown(where, buttonsOf(e.state) | buttonBit(e.button));
        break;
    }
    case ButtonRelease: {
        const XButtonEvent& e = event.xbutton;
        if (buttonBit(e.button) != 0)
            frame->onMouseUp(CPoint(e.x, e.y), buttonsOf(e.state) & ~buttonBit(e.button));
        break;
    }
    case MotionNotify:
        // Nothing of this window is touched afterwards: the move may end in the editor's close.
        frame->onMouseMoved(CPoint(event.xmotion.x, event.xmotion.y), buttonsOf(event.xmotion.state));
        break;
    case KeyPress: {
        VstKeyCode keyCode = keyCodeOf(event.xkey);
        frame->onKeyDown(keyCode);
        break;
    }
    case KeyRelease: {
        VstKeyCode keyCode = keyCodeOf(event.xkey);
        frame->onKeyUp(keyCode);
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == window)
            window = 0; // gone with the host's window
        break;
    default:
        break;
    }
}

X11Window* windowOf(Window id)
{
    for (X11Window* w : windows)
        if (w->window == id)
            return w;
    return nullptr;
}

bool route(XEvent& event)
{
    if (X11Window* target = windowOf(event.xany.window))
        target->handle(event);
    return true;
}

} // namespace

CPlatformWindow* CPlatformWindow::create(CFrame* frame, void* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (display == nullptr)
        display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    const CRect& size = frame->getViewSize();
    Window id =
        XCreateSimpleWindow(display, static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent)), size.left, size.top,
                            static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), 0, 0, 0);
    if (id == 0)
        return nullptr;
    XSelectInput(display, id,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask
                     | StructureNotifyMask);
    X11Window* created = new X11Window(frame, id);
    windows.push_back(created);
    XMapWindow(display, id);
    XFlush(display);
    return created;
}

bool dispatchOneMessage()
{
    if (display == nullptr || XPending(display) == 0)
        return false;
    XEvent event;
    XNextEvent(display, &event);
    return route(event);
}

bool dispatchOnePaintMessage()
{
    if (display == nullptr)
        return false;
    XEvent event;
    if (!XCheckTypedEvent(display, Expose, &event))
        return false;
    return route(event);
}

} // namespace VSTGUI
