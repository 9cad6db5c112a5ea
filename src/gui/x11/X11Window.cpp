// The frame's window on Linux: a child window of the X11 window the host passes to open, on a
// display connection of its own. It shows the frame's picture with XPutImage and turns pointer,
// wheel and key events into calls on the frame; the host's editor idle pumps the connections of
// the windows made on the calling thread (dispatchOneMessage). Keys arrive when the host gives
// the window the focus, or through the host's key requests; the editor does not take the focus
// itself. Without a parent or a display the frame stays in memory only.
//
// X errors never reach Xlib's default handler, which would end the host: every X call of the
// editor runs in an XSection, which installs an error handler that records the errors of the
// calling thread, syncs the connection so that every error of those calls has arrived, and puts
// the previous handler back. Errors of the host's own calls on other threads, which may arrive
// while a section is open, go on to the handler the host had. XSetErrorHandler is one setting
// for the process, so the sections of all editors are serialised by one lock, taken on editor
// threads only. A window of its own connection per frame keeps the events of an editor with the
// thread that drives it: editors of different instances may run on different threads.
#include "CFrame.h"
#include "CPlatformWindow.h"
#include "GuiSystem.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace VSTGUI {

namespace {

class X11Window;

// Serialises the editor's X calls and guards `windows`.
std::recursive_mutex xLock;
std::vector<X11Window*> windows;

// Error handling of the open sections. A section nests inside another only on the same thread.
int sectionDepth = 0;                          // under xLock
XErrorHandler hostHandler = nullptr;           // under xLock: the handler before the outermost section
std::atomic<XErrorHandler> forwardTo{nullptr}; // the same, for the host's threads; set once, never null again
thread_local int sectionsOnThisThread = 0;
thread_local unsigned long errorsOnThisThread = 0;

int recordError(Display* display, XErrorEvent* error)
{
    // An error arrives on the thread that reads its connection: inside a section, one of ours.
    if (sectionsOnThisThread > 0) {
        ++errorsOnThisThread;
        return 0;
    }
    // Another thread's error (the host's own calls) while a section is open: the host's handler.
    // forwardTo is stored right after the first section installed this handler and never
    // cleared, so this wait is over at once; XSetErrorHandler never returns null.
    XErrorHandler host;
    while ((host = forwardTo.load()) == nullptr)
        std::this_thread::yield();
    return host != recordError ? host(display, error) : 0;
}

class XSection {
public:
    explicit XSection(Display* display) : display(display), guard(xLock)
    {
        if (sectionDepth++ == 0) {
            hostHandler = XSetErrorHandler(recordError);
            forwardTo.store(hostHandler);
        }
        ++sectionsOnThisThread;
        errorsAtStart = errorsOnThisThread;
    }
    ~XSection() { end(); }

    // Waits until the server has answered every call of the section; true when none failed.
    bool end()
    {
        if (!ended) {
            ended = true;
            if (display != nullptr)
                XSync(display, False);
            clean = errorsOnThisThread == errorsAtStart;
            --sectionsOnThisThread;
            if (--sectionDepth == 0) {
                // A host that set a handler of its own meanwhile keeps it.
                XErrorHandler current = XSetErrorHandler(hostHandler);
                if (current != recordError)
                    XSetErrorHandler(current);
            }
        }
        return clean;
    }

private:
    Display* display;
    std::lock_guard<std::recursive_mutex> guard;
    unsigned long errorsAtStart = 0;
    bool ended = false;
    bool clean = true;
};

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
    // Takes over the connection and the window made on it; ready() tells whether it can be shown.
    X11Window(CFrame* frame, Display* display, Window window);
    ~X11Window() override;

    bool ready() const { return readyToShow; }

    void invalidRect(const CRect& rect) override
    {
        XSection section(display);
        present(rect);
        if (!section.end())
            window = 0; // gone with the host's window: nothing more to show
    }
    void* getSystemHandle() const override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    void handle(XEvent& event);

    CFrame* frame;
    Display* display;
    Window window;
    std::thread::id owner; // the thread whose idle pumps this window's connection

private:
    // Copies that part of the frame's picture into the window; inside a section.
    void present(const CRect& rect);
    std::uint32_t pixelValue(std::uint32_t argb) const;

    GC gc = nullptr;
    XImage* image = nullptr;
    bool directPixels = false; // the server's pixels are our 0x00RRGGBB words
    bool readyToShow = false;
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

X11Window::X11Window(CFrame* frame, Display* display, Window window)
    : frame(frame), display(display), window(window), owner(std::this_thread::get_id())
{
    XSection section(display);
    XSelectInput(display, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask
                     | StructureNotifyMask);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return; // the window is already gone (its parent was destroyed)
    int width = frame->getViewSize().width(), height = frame->getViewSize().height();
    image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image != nullptr) {
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
        directPixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000
                       && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    }
    gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);
    readyToShow = section.end() && image != nullptr && image->data != nullptr;
    std::lock_guard<std::recursive_mutex> guard(xLock);
    windows.push_back(this);
}

X11Window::~X11Window()
{
    std::lock_guard<std::recursive_mutex> guard(xLock);
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    {
        // The host may have destroyed its window, and ours with it, before it closed the editor:
        // the errors of these calls are the section's.
        XSection section(display);
        if (image != nullptr)
            XDestroyImage(image); // frees the pixel copy too
        if (gc != nullptr)
            XFreeGC(display, gc);
        if (window != 0)
            XDestroyWindow(display, window);
    }
    XSection closing(nullptr); // XCloseDisplay syncs: its errors are trapped too
    XCloseDisplay(display);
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
        invalidRect(CRect(e.x, e.y, e.x + e.width, e.y + e.height));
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

// One waiting event of a window made on this thread, taken off its connection; null when none.
X11Window* takeEvent(XEvent& event, int type)
{
    std::lock_guard<std::recursive_mutex> guard(xLock);
    std::thread::id self = std::this_thread::get_id();
    for (X11Window* w : windows) {
        if (w->owner != self)
            continue;
        XSection section(w->display);
        bool taken = false;
        if (type == 0) {
            if (XPending(w->display) > 0) {
                XNextEvent(w->display, &event);
                taken = true;
            }
        } else {
            taken = XCheckTypedEvent(w->display, type, &event) == True;
        }
        if (taken)
            return w;
    }
    return nullptr;
}

// Handled outside the lock: the frame's handling may draw (another section), run the host's idle
// or even close the editor, which deletes the window.
bool route(X11Window* target, XEvent& event)
{
    if (target == nullptr)
        return false;
    if (event.xany.window == target->window || event.type == DestroyNotify)
        target->handle(event);
    return true;
}

} // namespace

CPlatformWindow* CPlatformWindow::create(CFrame* frame, void* parent, bool* failed)
{
    *failed = false;
    if (parent == nullptr)
        return nullptr;
    Display* display = nullptr;
    {
        XSection opening(nullptr);
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr)
        return nullptr; // no display: the frame lives in memory only
    const CRect& size = frame->getViewSize();
    Window id = 0;
    bool made = false;
    {
        XSection section(display);
        id = XCreateSimpleWindow(display, static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent)), size.left,
                                 size.top, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), 0,
                                 0, 0);
        made = section.end() && id != 0;
    }
    if (made) {
        X11Window* created = new X11Window(frame, display, id);
        if (created->ready())
            return created;
        delete created; // closes the connection
    } else {
        {
            XSection section(display);
            if (id != 0)
                XDestroyWindow(display, id);
        }
        XSection closing(nullptr);
        XCloseDisplay(display);
    }
    *failed = true;
    return nullptr;
}

bool dispatchOneMessage()
{
    XEvent event;
    X11Window* target = takeEvent(event, 0);
    return route(target, event);
}

bool dispatchOnePaintMessage()
{
    XEvent event;
    X11Window* target = takeEvent(event, Expose);
    return route(target, event);
}

} // namespace VSTGUI
