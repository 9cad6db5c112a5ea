// The real plug-in DLL's editor in a real window (wine under Xvfb): opened through the
// dispatcher in a top-level window, driven with real mouse messages, captured from the screen
// and compared pixel for pixel with the in-memory picture of a second, in-process editor in the
// same state.
#include "CFrame.h"
#include "GUIEditor.h"
#include "MyZumvoce.h"
#include "PngEncoder.h"
#include "EditGesture.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 416;
constexpr int kHeight = 264;
// Client coordinates of the two controls the mouse test works on: kSens moves parameter 4 and kMix
// parameter 6.
const POINT kSens{52, 68}, kMix{204, 68};

// Host callback of the in-process reference plug-in. It answers the version request and records
// nothing, so what the reference reports does not mix with the calls taken from host.
VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(value));
    return text;
}

// Copies the window's client area from the screen. The result is empty if the bitmap cannot be
// made, which screenMatches reports as a difference in size.
std::vector<std::uint32_t> capture(HWND window)
{
    std::vector<std::uint32_t> pixels;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the rows run from the top down, so pixel 0 is the top left one and
    // the index is y * kWidth + x.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
        // GDI may batch its drawing; the flush makes sure the copy is finished before the bits are
        // read directly.
        GdiFlush();
        const std::uint32_t* p = static_cast<const std::uint32_t*>(bits);
        pixels.assign(p, p + kWidth * kHeight);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    // The screen has no alpha: the captured byte means nothing.
    for (std::uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    return pixels;
}

class EditorWindowTest : public ::testing::Test {
protected:
    // Leaves the DLL's editor open in a visible window and a reference plug-in whose editor is not
    // opened yet. A failed ASSERT returns at once, so later members may still be null when
    // TearDown runs.
    void SetUp() override
    {
        library.reset(new PluginLibrary(PluginLibrary::defaultPath()));
        ASSERT_TRUE(library->loaded()) << library->path() << ": " << library->error();
        ASSERT_NE(host.open(*library), nullptr);

        WNDCLASSA windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = hostWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "ZvEditorTestHost";
        RegisterClassA(&windowClass);
        RECT outer{0, 0, kWidth, kHeight};
        // Grows the client rectangle by border and caption. Left and top become negative, so the
        // outer size is the difference of the edges and not right and bottom alone.
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        window = CreateWindowExA(0, "ZvEditorTestHost", "MyZumvoce", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr) << "no window: run under a display (xvfb-run)";
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);

        ERect* rect = nullptr;
        ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, kWidth);
        EXPECT_EQ(rect->bottom - rect->top, kHeight);
        ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, window), 1);
        // The editor makes its own child window inside the host's; this is the one that gets
        // captured and receives the mouse messages.
        child = GetWindow(window, GW_CHILD);
        ASSERT_NE(child, nullptr);
        // Lets the first paint messages and idle calls reach the screen before a test compares it.
        pump(20);

        reference = new MyZumvoce(&quietHost);
        referenceEditor = static_cast<GUIEditor*>(reference->getEditor());
    }

    // Runs after a failed SetUp too, hence the null tests. The reference editor is closed before
    // its plug-in is deleted, and the DLL's editor before the window around it is destroyed. The
    // class is unregistered so that the next test can register it again.
    void TearDown() override
    {
        if (referenceEditor != nullptr)
            referenceEditor->close();
        delete reference;
        if (host.effect != nullptr)
            host.dispatch(effEditClose);
        if (window != nullptr)
            DestroyWindow(window);
        host.close();
        UnregisterClassA("ZvEditorTestHost", GetModuleHandleA(nullptr));
    }

    // The host's loop: its messages, then the editor idle request.
    void pump(int rounds)
    {
        // Each round empties the whole message queue before one idle call. The sleep gives the
        // window system some time, so 20 rounds take about 20 ms or more.
        for (int i = 0; i < rounds; ++i) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            host.dispatch(effEditIdle);
            Sleep(1);
        }
    }

    // The in-process editor with the DLL's parameter values, drawn into memory.
    std::vector<std::uint32_t> expectedPicture()
    {
        // The values are read back from the DLL instead of being repeated here, so the expected
        // picture follows whatever state a test has left.
        for (int i = 0; i < kParamCount; ++i)
            reference->setParameter(i, host.getParameter(i));
        // Closing and opening again draws the whole picture from the current values. On the first
        // call nothing is open yet, so close has to accept that.
        referenceEditor->close();
        referenceEditor->open(nullptr);
        const VSTGUI::CPixelBuffer& picture = referenceEditor->getFrame()->getPicture();
        std::vector<std::uint32_t> pixels(picture.data(), picture.data() + kWidth * kHeight);
        return pixels;
    }

    ::testing::AssertionResult screenMatches()
    {
        std::vector<std::uint32_t> shown = capture(child);
        std::vector<std::uint32_t> expected = expectedPicture();
        if (shown.size() != expected.size())
            return ::testing::AssertionFailure() << "captured " << shown.size() << " pixels";
        int wrong = 0, first = -1;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != expected[i]) {
                if (first < 0)
                    first = static_cast<int>(i);
                ++wrong;
            }
        // The index of the first wrong pixel is turned back into x,y: 28340 gives 28340 % 416 = 52
        // and 28340 / 416 = 68.
        if (wrong != 0)
            return ::testing::AssertionFailure()
                   << wrong << " pixels differ, first at " << first % kWidth << "," << first / kWidth << ": "
                   << hex(shown[static_cast<std::size_t>(first)]) << " shown, "
                   << hex(expected[static_cast<std::size_t>(first)]) << " expected";
        return ::testing::AssertionSuccess();
    }

    // Declared before host so that it is destroyed after it: the DLL must stay loaded as long as
    // the host may still hold its effect.
    std::unique_ptr<PluginLibrary> library;
    TestHost host;
    HWND window = nullptr;
    HWND child = nullptr;
    MyZumvoce* reference = nullptr;
    GUIEditor* referenceEditor = nullptr;
};

TEST_F(EditorWindowTest, ChildWindowShowsTheInMemoryPicture)
{
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(screenMatches());
}

TEST_F(EditorWindowTest, MouseDragAndWheelAreEditsAndTheScreenFollows)
{
    // Starting at 0.3 the drag ends near 0.633, clear of the upper limit, so clamping cannot hide
    // a wrong step. The pump and takeCalls then clear away what this setup caused, leaving the
    // record to the drag.
    host.setParameter(4, 0.3f);
    host.setParameter(6, 0.5f);
    pump(5);
    host.takeCalls();

    // Drag Sens 100 pixels upwards in steps of 5: the value rises by 100 / 300.
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kSens.x, kSens.y));
    // The pointer goes from y 68 to -32 and so leaves the window at the top. Negative positions
    // are packed into 16 bits, and the expected value is reached only if the editor reads them as
    // signed. Pumping after each move has the steps handled one by one.
    for (int step = 1; step <= 20; ++step) {
        PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kSens.x, kSens.y - 5 * step));
        pump(1);
    }
    // The button is released where the last move ended, so the release adds no change of its own.
    PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(kSens.x, kSens.y - 100));
    pump(5);
    EXPECT_NEAR(host.getParameter(4), 0.3f + 100.0f / 300.0f, 1e-5f);

    std::vector<HostCall> edits = editsAmong(host.takeCalls());
    // Tested here as well as in expectOneGesture, because a fatal failure in there leaves only
    // that function and the index below needs at least two entries.
    ASSERT_GE(edits.size(), 3u);
    expectOneGesture(edits, 4, true);
    // The last entry is the end of the edit, so the one before it is the final automated value; it
    // must agree with what the plug-in now holds.
    EXPECT_NEAR(edits[edits.size() - 2].opt, host.getParameter(4), 1e-6f);

    // One wheel notch over Mix (the wheel message carries screen coordinates).
    POINT at = kMix;
    ClientToScreen(child, &at);
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    pump(5);
    // One notch adds 0.05 to the 0.5 set at the start.
    EXPECT_NEAR(host.getParameter(6), 0.55f, 1e-5f);

    pump(20);
    EXPECT_TRUE(screenMatches());

    // The picture for the README, as the window shows it.
    std::vector<std::uint32_t> shown = capture(child);
    EXPECT_TRUE(testpng::writeFile(PluginLibrary::programFolder() + "editor.png", kWidth, kHeight, shown));
}

TEST_F(EditorWindowTest, CloseAndReopenInTheSameWindow)
{
    host.dispatch(effEditClose);
    pump(2);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
    // Changed while no editor is open, so the new window has to take the value from the plug-in
    // when it opens.
    host.setParameter(5, 0.9f);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, window), 1);
    // The old handle died with the closed editor; screenMatches captures child, so it must be
    // fetched again.
    child = GetWindow(window, GW_CHILD);
    ASSERT_NE(child, nullptr);
    pump(20);
    EXPECT_TRUE(screenMatches());
}

// A parent that is not a window, or one destroyed under the open editor: the open answers 0,
// idle and close stay harmless, and a later open in a good window works.
TEST_F(EditorWindowTest, BadOrDestroyedParentsLeaveTheEditorWorking)
{
    host.dispatch(effEditClose);
    pump(2);
    HWND gone = CreateWindowExA(0, "ZvEditorTestHost", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    // Leaves a handle that was once valid but no longer names a window.
    DestroyWindow(gone);
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, gone), 0);
    pump(2);
    host.dispatch(effEditClose);

    HWND doomed = CreateWindowExA(0, "ZvEditorTestHost", "doomed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 350,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(doomed, nullptr);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, doomed), 1);
    pump(5);
    DestroyWindow(doomed); // the editor's child goes with it
    // Gives the editor something to redraw at the next idle although its window is gone.
    host.setParameter(4, 0.2f);
    pump(5);
    host.dispatch(effEditClose);

    // The fixture's own window was not touched by the two bad parents. The picture compared at the
    // end must show both this value and the 0.2 set while the window was gone.
    host.setParameter(5, 0.9f);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, window), 1);
    child = GetWindow(window, GW_CHILD);
    ASSERT_NE(child, nullptr);
    pump(20);
    EXPECT_TRUE(screenMatches());
}

} // namespace
