// The frame's window on Windows: a WS_CHILD window of the host's parent window. It paints the
// frame's picture with SetDIBitsToDevice and turns mouse, wheel and key messages into calls on
// the frame. Tracking is message driven (capture plus the button bits of each message), which
// also serves posted messages; nothing polls the mouse.
#include "CFrame.h"
#include "CPlatformWindow.h"
#include "Platform.h"

#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <mutex>

namespace VSTGUI {

namespace {

// Frames of editors on different threads register and unregister the class under this lock.
std::mutex classLock;
// Counts the users of the window class: the step from 0 to 1 registers it, the step back to 0
// removes it.
int registeredFrames = 0;
// Written only when the count leaves 0, so it stays unchanged for whoever holds a count, and
// create can read it without the lock.
char className[64];

long buttonsOf(WPARAM keys)
{
    long buttons = 0;
    if (keys & MK_LBUTTON)
        buttons |= kLButton;
    if (keys & MK_MBUTTON)
        buttons |= kMButton;
    if (keys & MK_RBUTTON)
        buttons |= kRButton;
    if (keys & MK_SHIFT)
        buttons |= kShift;
    if (keys & MK_CONTROL)
        buttons |= kControl;
    // Mouse messages carry no Alt bit, so it comes from the key state, which is negative while the
    // key is down.
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

unsigned char modifiersNow()
{
    unsigned char modifiers = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= MODIFIER_SHIFT;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= MODIFIER_ALTERNATE;
    if (GetKeyState(VK_CONTROL) < 0)
        modifiers |= MODIFIER_CONTROL;
    return modifiers;
}

VstKeyCode keyCodeOf(WPARAM virtualKey)
{
    VstKeyCode keyCode;
    keyCode.modifier = modifiersNow();
    switch (virtualKey) {
    case VK_BACK:
        keyCode.virt = VKEY_BACK;
        break;
    case VK_TAB:
        keyCode.virt = VKEY_TAB;
        break;
    case VK_RETURN:
        keyCode.virt = VKEY_RETURN;
        break;
    case VK_ESCAPE:
        keyCode.virt = VKEY_ESCAPE;
        break;
    case VK_SPACE:
        keyCode.virt = VKEY_SPACE;
        break;
    case VK_END:
        keyCode.virt = VKEY_END;
        break;
    case VK_HOME:
        keyCode.virt = VKEY_HOME;
        break;
    case VK_LEFT:
        keyCode.virt = VKEY_LEFT;
        break;
    case VK_UP:
        keyCode.virt = VKEY_UP;
        break;
    case VK_RIGHT:
        keyCode.virt = VKEY_RIGHT;
        break;
    case VK_DOWN:
        keyCode.virt = VKEY_DOWN;
        break;
    case VK_PRIOR:
        keyCode.virt = VKEY_PAGEUP;
        break;
    // The system's "next" key is Page Down, so it maps to VKEY_PAGEDOWN and not to VKEY_NEXT.
    case VK_NEXT:
        keyCode.virt = VKEY_PAGEDOWN;
        break;
    default: {
        // The mask drops the high bit that marks dead keys. Letters arrive in upper case and are
        // lowered, so 'A' (65) becomes 97 and Shift shows in the modifier alone. A key without a
        // character leaves both character and virt at 0.
        UINT character = MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR) & 0x7FFF;
        if (character >= 'A' && character <= 'Z')
            character += 'a' - 'A';
        keyCode.character = static_cast<int>(character);
    }
    }
    return keyCode;
}

CPoint pointOf(LPARAM position)
{
    // The coordinates are signed: during capture the pointer may be left of or above the window,
    // and -1 must not become 65535.
    return CPoint(GET_X_LPARAM(position), GET_Y_LPARAM(position));
}

// Ties one frame to one system window. It is made only after registerClass succeeded, because its
// destructor gives that count back. window turns null once the system has destroyed the window;
// the frame is not owned.
class Win32Window : public CPlatformWindow {
public:
    Win32Window(CFrame* frame, HWND window) : frame(frame), window(window) {}
    ~Win32Window() override;

    void invalidRect(const CRect& rect) override
    {
        if (window == nullptr)
            return;
        RECT r{rect.left, rect.top, rect.right, rect.bottom};
        // No erase is asked for, since painting overwrites the old picture and erasing first would
        // flicker.
        InvalidateRect(window, &r, FALSE);
    }
    void* getSystemHandle() const override { return window; }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    CFrame* frame;
    HWND window;
};

void paint(CFrame* frame, HWND window)
{
    // Drawn before BeginPaint, so a first full drawing does not invalidate during the paint.
    const CPixelBuffer& picture = frame->getPicture();
    PAINTSTRUCT ps;
    // BeginPaint also marks the region as valid; without it the system would keep sending
    // WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.getWidth();
    info.bmiHeader.biHeight = -picture.getHeight(); // top-down rows, as the picture holds them
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the picture's words can be handed over as they lie.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture.getWidth()), static_cast<DWORD>(picture.getHeight()), 0, 0,
                      0, static_cast<UINT>(picture.getHeight()), picture.data(), &info, DIB_RGB_COLORS);
    EndPaint(window, &ps);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paint(frame, window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the picture covers every pixel
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetFocus(window);
        // With the capture held, moves and the release still arrive when the pointer leaves the
        // window during a drag.
        SetCapture(window);
        frame->onMouseDown(pointOf(lParam), buttonsOf(wParam));
        return 0;
    case WM_MOUSEMOVE:
        frame->onMouseMoved(pointOf(lParam), buttonsOf(wParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
        long buttons = buttonsOf(wParam);
        frame->onMouseUp(pointOf(lParam), buttons);
        // The bits name the buttons still held, so releasing left while right is down keeps the
        // capture. ReleaseCapture sends WM_CAPTURECHANGED at once; the frame gets the release
        // first, so that case does not find the gesture still open.
        if (!(buttons & kMouseButtons) && GetCapture() == window)
            ReleaseCapture();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture taken away mid-gesture (another window, a dialog): the gesture ends here.
        if (reinterpret_cast<HWND>(lParam) != window && frame->isTracking())
            frame->onMouseUp(frame->getCurrentMouseLocation(), 0);
        return 0;
    case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; // screen coordinates
        ScreenToClient(window, &p);
        // One notch is 120 units and gives 1.0; a fine wheel sending -60 gives -0.5.
        float distance = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        if (frame->onWheel(CPoint(p.x, p.y), distance, buttonsOf(GET_KEYSTATE_WPARAM(wParam))))
            return 0;
        // A turn the frame did not use goes to the default procedure, which passes it on to the
        // parent window.
        break;
    }
    case WM_KEYDOWN: {
        VstKeyCode keyCode = keyCodeOf(wParam);
        if (frame->onKeyDown(keyCode) == 1)
            return 0;
        break;
    }
    case WM_KEYUP: {
        VstKeyCode keyCode = keyCodeOf(wParam);
        if (frame->onKeyUp(keyCode) == 1)
            return 0;
        break;
    }
    case WM_GETDLGCODE:
        // In a dialog the arrow keys would otherwise move the focus and not reach the frame.
        return DLGC_WANTARROWS;
    case WM_NCDESTROY:
        // Destroyed with the host's window before the editor closed: forget the handle.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        // From here invalidRect does nothing and the destructor skips DestroyWindow, but still
        // gives back its class count.
        window = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32Window* owner = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExA runs arrive before the owner is stored, and those of the
    // final destruction after it was cleared; both get default handling.
    if (owner == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return owner->handle(message, wParam, lParam);
}

HINSTANCE moduleInstance()
{
    return static_cast<HINSTANCE>(platform::ownModule());
}

// The class lives while frames exist, so a library unloaded and loaded again registers its new
// window procedure rather than finding the old one.
bool registerClass()
{
    std::lock_guard<std::mutex> guard(classLock);
    if (registeredFrames++ > 0)
        return true;
    std::snprintf(className, sizeof(className), "VSTGUIFrame%p", static_cast<void*>(moduleInstance()));
    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = frameProc;
    windowClass.hInstance = moduleInstance();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    // A class already registered under this name is accepted as it is; with any other error the
    // count is taken back, so the next call tries again.
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        --registeredFrames;
        return false;
    }
    return true;
}

void unregisterClass()
{
    std::lock_guard<std::mutex> guard(classLock);
    if (--registeredFrames == 0)
        UnregisterClassA(className, moduleInstance());
}

Win32Window::~Win32Window()
{
    if (window != nullptr) {
        // Cleared first, because ReleaseCapture and DestroyWindow send messages at once, and these
        // must not reach an object being destroyed.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (GetCapture() == window)
            ReleaseCapture();
        DestroyWindow(window);
        window = nullptr;
    }
    // Comes after DestroyWindow, since a class cannot be unregistered while a window of it exists.
    unregisterClass();
}

} // namespace

CPlatformWindow* CPlatformWindow::create(CFrame* frame, void* parent, bool* failed)
{
    *failed = false;
    if (parent == nullptr)
        return nullptr;
    // The parent is checked first, so a bad one leaves the class count untouched. Once
    // registerClass has succeeded, each way out must give the count back, here through
    // unregisterClass or later through the window object's destructor.
    if (!IsWindow(static_cast<HWND>(parent)) || !registerClass()) {
        *failed = true;
        return nullptr;
    }
    // The frame's left and top place the child within the parent's client area.
    const CRect& size = frame->getViewSize();
    HWND window =
        CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, size.left, size.top, size.width(),
                        size.height(), static_cast<HWND>(parent), nullptr, moduleInstance(), nullptr);
    if (window == nullptr) {
        unregisterClass();
        *failed = true;
        return nullptr;
    }
    Win32Window* platformWindow = new Win32Window(frame, window);
    // From this point frameProc hands the window's messages to the object. Deleting the object
    // destroys the window.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platformWindow));
    return platformWindow;
}

} // namespace VSTGUI
