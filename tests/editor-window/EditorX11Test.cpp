// The real plug-in's editor in an X11 window (under Xvfb): opened through the dispatcher in a
// top-level window of this test, driven with pointer events sent to the editor's child window,
// read back from the screen and compared pixel for pixel with the in-memory picture of a second,
// in-process editor in the same state.
#include "CFrame.h"
#include "GUIEditor.h"
#include "MyZumvoce.h"
#include "EditGesture.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Size of the editor in pixels. The parent window is made this size, capture() reads exactly this
// rectangle and screenMatches() walks both pictures with kWidth as the row length, so both values
// must equal the editor's real size.
constexpr int kWidth = 416;
constexpr int kHeight = 264;

// Callback for the in-process instance. It gives 2400 as the version, answers 0 to everything else
// and records nothing, so the reference's calls never mix with those that `host` collects.
VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(value));
    return text;
}

// One connection for the whole program: an X server resets when its last client leaves, and
// a connection attempted during the reset fails.
Display* testDisplay()
{
    // Opened on the first call and kept, even when the result is null: without a display each test
    // then stops at the first assertion of SetUp().
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Holds two instances of the plug-in: one loaded through `library` and `host` and shown in the X
// window, the other built into the test and drawn in memory. Tests change only the first;
// screenMatches() copies its parameters to the second before comparing.
class EditorX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
        library.reset(new PluginLibrary(PluginLibrary::defaultPath()));
        ASSERT_TRUE(library->loaded()) << library->path() << ": " << library->error();
        ASSERT_NE(host.open(*library), nullptr);

        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, kWidth, kHeight, 0, 0, 0);
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        // Blocks until the window is mapped, skipping other structure events. The mask is selected
        // before mapping, or the MapNotify could be missed and this loop would never end.
        for (XEvent event; XNextEvent(display, &event), event.type != MapNotify;) {}
        // The window's id itself travels in the pointer argument; it is not an address.
        ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);
        pump(20);
        child = childOf(parent);
        ASSERT_NE(child, 0u);

        reference = new MyZumvoce(&quietHost);
        referenceEditor = static_cast<GUIEditor*>(reference->getEditor());
    }

    void TearDown() override
    {
        // TearDown() also runs after SetUp() has stopped at an assertion, hence the checks. Both
        // editors are closed before what they depend on goes: the reference before its plug-in,
        // the child before the parent window, whose destruction would take the child with it.
        if (referenceEditor != nullptr)
            referenceEditor->close();
        delete reference;
        if (host.effect != nullptr)
            host.dispatch(effEditClose);
        host.close();
        if (display != nullptr && parent != 0) {
            XDestroyWindow(display, parent);
            XSync(display, False);
        }
    }

    // Returns the first child in the server's list, or 0 when there is none; the close test relies
    // on that 0.
    Window childOf(Window window)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display, False);
        if (XQueryTree(display, window, &root, &up, &children, &count) && count > 0)
            found = children[0];
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // The host's loop: editor idle requests, each handling one of the editor's pending events.
    void pump(int rounds)
    {
        XSync(display, False);
        for (int i = 0; i < rounds; ++i) {
            host.dispatch(effEditIdle);
            usleep(1000);
        }
        XSync(display, False);
    }

    void send(int type, int x, int y, unsigned state, unsigned button)
    {
        XEvent event{};
        // XEvent is a union, and button and motion events share their layout up to `state`, so
        // position and window can be filled in through xbutton for both kinds.
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = child;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.state = state;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        long mask = type == ButtonPress     ? ButtonPressMask
                    : type == ButtonRelease ? ButtonReleaseMask
                                            : PointerMotionMask;
        // In a motion event is_hint lies where `button` was just written, so it has to be set
        // after it.
        if (type == MotionNotify) {
            event.xmotion.is_hint = NotifyNormal;
            event.xmotion.state = state;
        }
        XSendEvent(display, child, True, mask, &event);
        XFlush(display);
    }

    // The window's pixels as 0xFFRRGGBB, each pixel value decoded by the server itself
    // (XQueryColors on the window's colormap), so the check does not lean on the plug-in's own
    // way of encoding colours for the visual.
    // On a visual with fewer than 8 bits a channel, `tolerance` is set to how far a channel may
    // lie from the picture's after the visual's rounding.
    std::vector<std::uint32_t> capture()
    {
        std::vector<std::uint32_t> pixels;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, child, &attributes))
            return pixels;
        // The rectangle must lie inside a viewable window, or the server answers with an error
        // instead of an image.
        XImage* image = XGetImage(display, child, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        int bits = 8;
        for (unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask})
            bits = std::min(bits, __builtin_popcountl(mask));
        // `bits` is the narrowest channel. With 5-6-5 colours it is 5: 255 / 31 gives steps of 8,
        // half of that rounded up is 4, and one more makes a tolerance of 5. With 8 bits the match
        // must be exact.
        tolerance = bits >= 8 ? 0 : (255 / ((1 << bits) - 1) + 1) / 2 + 1;
        std::vector<unsigned long> values;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                values.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);

        // Collects each distinct pixel value once, so the server is asked about the colours in use
        // and not about all 109824 pixels.
        std::map<unsigned long, std::uint32_t> decoded;
        for (unsigned long value : values)
            decoded.emplace(value, 0u);
        std::vector<XColor> colours;
        for (const auto& entry : decoded) {
            XColor colour = {};
            colour.pixel = entry.first;
            colours.push_back(colour);
        }
        XQueryColors(display, attributes.colormap, colours.data(), static_cast<int>(colours.size()));
        // The server returns 16 bits a channel; the upper byte is the 8-bit value, so 0x8080
        // becomes 0x80.
        for (const XColor& colour : colours)
            decoded[colour.pixel] = 0xFF000000u | static_cast<std::uint32_t>(colour.red >> 8) << 16
                                    | static_cast<std::uint32_t>(colour.green >> 8) << 8
                                    | static_cast<std::uint32_t>(colour.blue >> 8);
        for (unsigned long value : values)
            pixels.push_back(decoded[value]);
        return pixels;
    }

    ::testing::AssertionResult screenMatches()
    {
        for (int i = 0; i < kParamCount; ++i)
            reference->setParameter(i, host.getParameter(i));
        // Reopened after the parameters are set, so that the picture is drawn afresh from them.
        // The picture is fetched only after this.
        referenceEditor->close();
        referenceEditor->open(nullptr);
        const VSTGUI::CPixelBuffer& picture = referenceEditor->getFrame()->getPicture();
        std::vector<std::uint32_t> shown = capture();
        // A failed capture comes back empty and must be caught before the pixels are indexed.
        if (shown.size() != static_cast<std::size_t>(kWidth * kHeight))
            return ::testing::AssertionFailure() << "captured " << shown.size() << " pixels";
        auto near = [this](std::uint32_t a, std::uint32_t b) {
            // Shifts 0, 8 and 16 compare blue, green and red; the alpha byte is left out.
            for (int shift = 0; shift < 24; shift += 8) {
                int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (std::abs(difference) > tolerance)
                    return false;
            }
            return true;
        };
        int wrong = 0, first = -1;
        for (int i = 0; i < kWidth * kHeight; ++i)
            if (!near(shown[static_cast<std::size_t>(i)], picture.data()[i])) {
                if (first < 0)
                    first = i;
                ++wrong;
            }
        // The index runs row by row: 1000 is reported as 168,2, since 2 * 416 + 168 = 1000.
        if (wrong != 0)
            return ::testing::AssertionFailure()
                   << wrong << " pixels differ, first at " << first % kWidth << "," << first / kWidth << ": "
                   << hex(shown[static_cast<std::size_t>(first)]) << " shown, " << hex(picture.data()[first])
                   << " expected";
        return ::testing::AssertionSuccess();
    }

    Display* display = nullptr;
    // Set by capture(), so it is valid only after a capture; screenMatches() captures before it
    // compares.
    int tolerance = 0;
    std::unique_ptr<PluginLibrary> library;
    TestHost host;
    Window parent = 0;
    Window child = 0;
    MyZumvoce* reference = nullptr;
    GUIEditor* referenceEditor = nullptr;
};

TEST_F(EditorX11Test, ChildWindowShowsTheInMemoryPicture)
{
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(screenMatches());
}

TEST_F(EditorX11Test, PointerDragAndWheelAreEditsAndTheScreenFollows)
{
    host.setParameter(4, 0.3f);
    host.setParameter(6, 0.5f);
    pump(5);
    // Drops the calls recorded so far, so that the list read after the drag holds only what came
    // since.
    host.takeCalls();

    send(ButtonPress, 52, 68, 0, Button1);
    for (int step = 1; step <= 20; ++step) {
        // Twenty steps of 5 pixels move the pointer up by 100, ending at y = -32, above the
        // window. The idle rounds let the editor handle each step.
        send(MotionNotify, 52, 68 - 5 * step, Button1Mask, 0);
        pump(2);
    }
    send(ButtonRelease, 52, 68 - 100, Button1Mask, Button1);
    pump(10);
    // A drag of 300 pixels spans the whole range, so 100 pixels add a third: 0.3 becomes about
    // 0.633, short of the upper limit.
    EXPECT_NEAR(host.getParameter(4), 0.3f + 100.0f / 300.0f, 1e-5f);

    std::vector<HostCall> edits = editsAmong(host.takeCalls());
    ASSERT_GE(edits.size(), 3u);
    expectOneGesture(edits, 4, false);

    // X reports the wheel as button presses, button 4 being up. One notch adds 0.05.
    send(ButtonPress, 204, 68, 0, Button4); // one wheel notch up over Mix
    send(ButtonRelease, 204, 68, 0, Button4);
    pump(10);
    EXPECT_NEAR(host.getParameter(6), 0.55f, 1e-5f);
    pump(20);
    EXPECT_TRUE(screenMatches());
}

TEST_F(EditorX11Test, CloseRemovesTheChildAndReopenShowsTheCurrentValues)
{
    host.dispatch(effEditClose);
    EXPECT_EQ(childOf(parent), 0u);
    // Changed while no editor is open, so the new one has to take the value from the plug-in when
    // it opens.
    host.setParameter(5, 0.9f);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);
    pump(20);
    // The old id died with the closed window, and capture() reads whatever `child` names.
    child = childOf(parent);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(screenMatches());
}

} // namespace
