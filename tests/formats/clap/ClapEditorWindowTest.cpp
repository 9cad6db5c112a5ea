// The CLAP module's editor embedded in a window of this host (wine under Xvfb), driven by its
// own timer, held pixel for pixel against the VST 2.4 binary's editor in a second window in the
// same state; its knob gestures reach the host as CLAP gesture and value events.
#include "ClapFixture.h"
#include "EditGesture.h"

#include <windows.h>

namespace {

// Size of the editor in pixels. The host windows' client areas are made this size and capture()
// copies exactly this much, so it must equal what the plug-in reports; openClapEditor() checks
// that.
constexpr int kWidth = 416;
constexpr int kHeight = 264;
// Where the knob drag starts, in the client coordinates of the editor's child window.
const POINT kSens{52, 68};

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Copies the window's client area from the screen into a bitmap whose memory can be read directly.
// Returns an empty vector when the bitmap can't be made, which sameScreens() reports by the size.
std::vector<std::uint32_t> capture(HWND window)
{
    std::vector<std::uint32_t> pixels;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height puts the top row first, so index 0 is the top left pixel. At 32 bits a
    // pixel the rows have no padding and can be copied as one run.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
        // GDI may batch its calls; the copy must be finished before the bits are read from memory.
        GdiFlush();
        const std::uint32_t* p = static_cast<const std::uint32_t*>(bits);
        pixels.assign(p, p + kWidth * kHeight);
        // A bitmap can't be deleted while it is selected into a device context, and its bits go
        // with it, so the pixels are copied out first.
        SelectObject(memory, old);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    for (std::uint32_t& pixel : pixels)
        pixel |= 0xFF000000u; // the screen has no alpha
    return pixels;
}

} // namespace

// Keeps the CLAP and the VST 2.4 editor open side by side, each in its own host window. Tests give
// both the same change or gesture, pump() lets them react, and the captures of the two child
// windows are compared.
class ClapEditorWindow : public ClapFixture {
protected:
    void SetUp() override
    {
        ClapFixture::SetUp();
        gui = clap.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        WNDCLASSA windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = hostWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "ZvClapHost";
        RegisterClassA(&windowClass);
        // The windows stand next to each other: the first client area is 416 wide and starts near
        // 20, clear of the second at 500. An overlap would show up in the captured pixels.
        clapWindow = makeWindow(20);
        vstWindow = makeWindow(500);
        ASSERT_NE(clapWindow, nullptr) << "no window: run under a display (xvfb-run)";
        ASSERT_NE(vstWindow, nullptr);
        ASSERT_EQ(vst.dispatch(effEditOpen, 0, 0, vstWindow), 1);
        openClapEditor();
    }

    void TearDown() override
    {
        // The editors go before their host windows, and the windows before the class, which can't
        // be unregistered while a window of it exists.
        if (gui && plugin)
            gui->destroy(plugin);
        if (vst.effect)
            vst.dispatch(effEditClose);
        for (HWND w : {clapWindow, vstWindow})
            if (w)
                DestroyWindow(w);
        UnregisterClassA("ZvClapHost", GetModuleHandleA(nullptr));
    }

    HWND makeWindow(int x)
    {
        // Grown by the frame and title bar, so that the client area is exactly the editor's size.
        // With a frame 8 wide, left becomes -8 and right 424, hence a window 432 wide.
        RECT outer{0, 0, kWidth, kHeight};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        HWND w = CreateWindowExA(0, "ZvClapHost", "MyZumvoce", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 20,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        if (w) {
            ShowWindow(w, SW_SHOW);
            UpdateWindow(w);
        }
        return w;
    }

    // Takes the CLAP editor through the whole sequence: create, size, parent, show. Both child
    // handles are read again at the end, so the method also serves to reopen after destroy().
    void openClapEditor()
    {
        const char* api = nullptr;
        // Starts as true, so the check for false below proves that the plug-in wrote it.
        bool floating = true;
        ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
        EXPECT_STREQ(api, CLAP_WINDOW_API_WIN32);
        EXPECT_FALSE(floating);
        EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
        EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, true));
        EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
        EXPECT_FALSE(gui->can_resize(plugin));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(plugin, &width, &height));
        EXPECT_EQ(width, static_cast<std::uint32_t>(kWidth));
        EXPECT_EQ(height, static_cast<std::uint32_t>(kHeight));
        clap_window window;
        // The window handle sits in a union, and `api` tells the plug-in which member to read.
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = clapWindow;
        ASSERT_TRUE(gui->set_parent(plugin, &window));
        ASSERT_TRUE(gui->show(plugin));
        // On Windows the plug-in keeps its own timer: the host's is not asked for.
        EXPECT_TRUE(clap.timerIds.empty());
        clapChild = GetWindow(clapWindow, GW_CHILD);
        vstChild = GetWindow(vstWindow, GW_CHILD);
        ASSERT_NE(clapChild, nullptr);
        ASSERT_NE(vstChild, nullptr);
        EXPECT_TRUE(GetWindowLongA(clapChild, GWL_STYLE) & WS_CHILD);
        pump(20);
    }

    // The host's loop: its messages (the CLAP editor's timer among them), then the VST editor's idle.
    void pump(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            MSG message;
            // The null window takes messages for all windows of this thread, so timer messages of
            // the embedded editor are delivered here too.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            vst.dispatch(effEditIdle);
            // Lets time pass between rounds, so that a timer can fall due.
            Sleep(1);
        }
    }

    // Until both screens agree, or a generous number of rounds.
    ::testing::AssertionResult sameScreensSoon()
    {
        ::testing::AssertionResult result = sameScreens();
        // The two editors redraw at different moments, one by its timer and one by idle calls, so
        // a first mismatch proves nothing. Stops at the first match, or after 100 tries of 5
        // rounds with the last failure.
        for (int rounds = 0; rounds < 100 && !result; ++rounds) {
            pump(5);
            result = sameScreens();
        }
        return result;
    }

    ::testing::AssertionResult sameScreens()
    {
        std::vector<std::uint32_t> a = capture(clapChild), b = capture(vstChild);
        if (a.size() != static_cast<std::size_t>(kWidth * kHeight) || a.size() != b.size())
            return ::testing::AssertionFailure() << "captured " << a.size() << " and " << b.size() << " pixels";
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            wrong += a[i] != b[i] ? 1 : 0;
        if (wrong)
            return ::testing::AssertionFailure() << wrong << " pixels differ";
        // Two empty windows would agree as well. At least a quarter of the pixels, 27456 of
        // 109824, must differ from the top left one for the match to count.
        std::size_t unlike = 0;
        for (std::uint32_t pixel : a)
            unlike += pixel != a[0] ? 1 : 0;
        if (unlike < a.size() / 4)
            return ::testing::AssertionFailure() << "both editors are blank";
        return ::testing::AssertionSuccess();
    }

    const clap_plugin_gui* gui = nullptr;
    HWND clapWindow = nullptr, vstWindow = nullptr, clapChild = nullptr, vstChild = nullptr;
};

TEST_F(ClapEditorWindow, EmbeddedEditorShowsWhatTheVstEditorShows)
{
    RECT client;
    GetClientRect(clapChild, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(sameScreensSoon());

    // A change from the host shows once the editor's own timer has run.
    ClapEventList change;
    // Sent through flush(), without an audio block, while the VST side gets the same value by a
    // direct call.
    change.paramValue(0, 5, 0.9);
    clap.flush(change);
    vst.setParameter(5, 0.9f);
    EXPECT_TRUE(sameScreensSoon());
}

TEST_F(ClapEditorWindow, KnobGestureReachesTheHostAsGestureAndValueEvents)
{
    // Both records are cleared, so that what is checked below comes from this gesture.
    clap.flushRequests = 0;
    vst.takeCalls();
    // One editor after the other: the first to take the mouse capture would lose it to the second.
    for (HWND w : {clapChild, vstChild}) {
        // The press is sent and handled before the call returns; the moves and the release are
        // posted and wait for pump().
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kSens.x, kSens.y));
        for (int step = 1; step <= 20; ++step) {
            // From step 14 on y is negative (68 - 70 = -2), above the window. It travels as a
            // 16-bit word, so the editor has to read it as signed.
            PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kSens.x, kSens.y - 5 * step));
            pump(1);
        }
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(kSens.x, kSens.y - 100));
        pump(5);
    }
    pump(5);
    EXPECT_NEAR(clapValue(4), vst.getParameter(4), 1e-6);
    EXPECT_GT(vst.getParameter(4), 0.5f);

    // The plug-in must have asked for a flush, since no audio block runs here to carry its events
    // out.
    EXPECT_GE(clap.flushRequests.load(), 1);
    ClapEventList sent;
    // An empty input list: this flush only collects what the plug-in has to send.
    clap.flush(ClapEventList(), &sent);
    std::vector<HostCall> edits = editsAmong(vst.takeCalls());
    ASSERT_GE(edits.size(), 3u);
    // The two lists must pair up one to one, in the same order, because the loop compares them by
    // index.
    ASSERT_EQ(sent.size(), edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const clap_event_header& e = sent.at(i);
        // Begin and end edits map to the gesture events; whatever else editsAmong() returned is
        // taken as a value change.
        std::uint16_t expected = edits[i].opcode == audioMasterBeginEdit ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                 : edits[i].opcode == audioMasterEndEdit ? CLAP_EVENT_PARAM_GESTURE_END
                                                                         : CLAP_EVENT_PARAM_VALUE;
        EXPECT_EQ(e.type, expected) << i;
        if (e.type == CLAP_EVENT_PARAM_VALUE) {
            const clap_event_param_value& v = reinterpret_cast<const clap_event_param_value&>(e);
            EXPECT_EQ(v.param_id, 4u);
            // Exact equality holds because a float converts to double without loss.
            EXPECT_EQ(v.value, static_cast<double>(edits[i].opt));
        } else {
            EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture&>(e).param_id, 4u);
        }
    }
    EXPECT_TRUE(sameScreensSoon());
}

TEST_F(ClapEditorWindow, DestroyRemovesTheEditorAndOpensAgain)
{
    // Only the CLAP editor is destroyed. The VST editor stays open and remains the picture to
    // compare with after reopening.
    gui->destroy(plugin);
    pump(2);
    EXPECT_EQ(GetWindow(clapWindow, GW_CHILD), nullptr);
    openClapEditor();
    EXPECT_TRUE(sameScreensSoon());
}
