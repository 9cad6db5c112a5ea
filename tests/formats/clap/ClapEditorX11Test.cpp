// The CLAP module's editor embedded in an X11 window of this host (under Xvfb), driven by the
// host's timer, held pixel for pixel against the VST 2.4 binary's editor in a second window in
// the same state; its knob gestures reach the host as CLAP gesture and value events.
#include "ClapFixture.h"
#include "EditGesture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace {

// The size both editors must have. capture() reads exactly this rectangle from each child window,
// and X answers with an error if the rectangle reaches beyond the window.
constexpr int kWidth = 416;
constexpr int kHeight = 264;

// One connection for the whole program: an X server resets when its last client leaves.
Display* testDisplay()
{
    // Opened at the first call and shared by every later one. A failed open stays null for the
    // rest of the run, which SetUp reports in each test.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

// Keeps two parent windows, one per plug-in, and the child window each editor puts into its own
// parent. A test gives both sides the same input, lets pump() run both loops and compares the
// children with sameScreens(). A change made on one side only would show up as differing pixels.
class ClapEditorX11 : public ClapFixture {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
        ClapFixture::SetUp();
        gui = clap.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        // The first window covers x 20 to 436 and the second starts at 500, so neither hides the
        // other. XGetImage gives undefined contents for covered parts of a window.
        clapParent = makeParent(20);
        vstParent = makeParent(500);
        // The window's id itself travels in the pointer argument, not the address of a variable
        // holding it.
        ASSERT_EQ(vst.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(vstParent))), 1);
        openClapEditor();
    }

    // googletest runs this even when SetUp stopped at a fatal assertion, so each step checks that
    // its object came into being. The editors close before their parents go, because destroying an
    // X window destroys its children with it.
    void TearDown() override
    {
        if (gui && plugin)
            gui->destroy(plugin);
        if (vst.effect)
            vst.dispatch(effEditClose);
        for (Window w : {clapParent, vstParent})
            if (w != 0)
                XDestroyWindow(display, w);
        // Sends the queued destroy requests and waits for the server to handle them, since the
        // connection stays open for the next test.
        if (display)
            XSync(display, False);
    }

    Window makeParent(int x)
    {
        Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, 20, kWidth, kHeight, 0, 0, 0);
        // Has to come before XMapWindow: without this mask no MapNotify is reported and the loop
        // below would wait forever.
        XSelectInput(display, w, StructureNotifyMask);
        XMapWindow(display, w);
        // The comma drops XNextEvent's result, so the loop ends on the event's type alone. Other
        // events read on the way are thrown away.
        for (XEvent event; XNextEvent(display, &event), event.type != MapNotify;) {}
        return w;
    }

    // Walks through the CLAP order of calls: create, size, parent, show. It also serves to reopen
    // the editor, and expects exactly one registered timer each time, so an earlier editor's timer
    // must be gone by then. A fatal assertion here leaves this function only, not its caller.
    void openClapEditor()
    {
        const char* api = nullptr;
        bool floating = true;
        ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
        EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
        EXPECT_FALSE(floating);
        EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE(gui->can_resize(plugin));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(plugin, &width, &height));
        EXPECT_EQ(width, static_cast<std::uint32_t>(kWidth));
        EXPECT_EQ(height, static_cast<std::uint32_t>(kHeight));
        clap_window window;
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = clapParent;
        ASSERT_TRUE(gui->set_parent(plugin, &window));
        ASSERT_TRUE(gui->show(plugin));
        // The host's timer drives the editor.
        ASSERT_EQ(clap.timerIds.size(), 1u);
        EXPECT_GT(clap.timerPeriods[0], 0u);
        EXPECT_LE(clap.timerPeriods[0], 100u);
        pump(20);
        // Looked up on each opening, since the id of a destroyed child no longer names a window.
        clapChild = childOf(clapParent);
        vstChild = childOf(vstParent);
        ASSERT_NE(clapChild, 0u);
        ASSERT_NE(vstChild, 0u);
    }

    // Gives the first child of the window, or 0 when it has none or the query fails. The XSync
    // makes the server finish this connection's earlier requests before the tree is read.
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

    // The hosts' loops: CLAP's timer, VST's editor idle; each handles one pending event.
    void pump(int rounds)
    {
        // Events sent by send() must have reached the server before the editors look for them.
        XSync(display, False);
        for (int i = 0; i < rounds; ++i) {
            clap.fireTimers();
            vst.dispatch(effEditIdle);
            usleep(1000);
        }
        XSync(display, False);
    }

    // Builds a synthetic pointer event and sends it to one window. The mask follows from the type,
    // as the server delivers a sent event to clients that selected that mask.
    void send(Window to, int type, int x, int y, unsigned state, unsigned button)
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = to;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.state = state;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        long mask = type == ButtonPress     ? ButtonPressMask
                    : type == ButtonRelease ? ButtonReleaseMask
                                            : PointerMotionMask;
        // XEvent is a union whose button and motion layouts agree up to the state field. For a
        // motion, is_hint lies where button was written, so it is set after the button fields.
        if (type == MotionNotify) {
            event.xmotion.is_hint = NotifyNormal;
            event.xmotion.state = state;
        }
        XSendEvent(display, to, True, mask, &event);
        XFlush(display);
    }

    // The same drag on both editors: Sens 100 pixels up in steps of 5.
    void dragSens()
    {
        for (Window w : {clapChild, vstChild})
            send(w, ButtonPress, 52, 68, 0, Button1);
        // Step 1 moves to y 63 and step 20 to y -32, above the window's top edge. Both editors get
        // each position before the loops run, and two rounds per step keep the motions from piling
        // up.
        for (int step = 1; step <= 20; ++step) {
            for (Window w : {clapChild, vstChild})
                send(w, MotionNotify, 52, 68 - 5 * step, Button1Mask, 0);
            pump(2);
        }
        // X reports the buttons as they were just before the event, so the release still carries
        // Button1Mask.
        for (Window w : {clapChild, vstChild})
            send(w, ButtonRelease, 52, 68 - 100, Button1Mask, Button1);
        pump(10);
    }

    // Returns the pixels row by row, or an empty vector when the image cannot be had, which
    // sameScreens() rejects by its size.
    std::vector<std::uint32_t> capture(Window window)
    {
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        // The server's own pixel values: the two editors are compared with each other, so no decoding
        // of the visual's masks stands between them.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
            }
        XDestroyImage(image);
        return pixels;
    }

    ::testing::AssertionResult sameScreens()
    {
        std::vector<std::uint32_t> a = capture(clapChild), b = capture(vstChild);
        // A full capture has 416 * 264 = 109824 values. Checking the first size against that keeps
        // two failed, empty captures from passing as equal.
        if (a.size() != static_cast<std::size_t>(kWidth * kHeight) || a.size() != b.size())
            return ::testing::AssertionFailure() << "captured " << a.size() << " and " << b.size() << " pixels";
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            wrong += a[i] != b[i] ? 1 : 0;
        if (wrong)
            return ::testing::AssertionFailure() << wrong << " pixels differ";
        // Two empty windows would match perfectly. At least a quarter of the pixels, 27456, must
        // therefore differ from the top left one.
        std::size_t unlike = 0;
        for (std::uint32_t pixel : a)
            unlike += pixel != a[0] ? 1 : 0;
        if (unlike < a.size() / 4)
            return ::testing::AssertionFailure() << "both editors are blank";
        return ::testing::AssertionSuccess();
    }

    Display* display = nullptr;
    const clap_plugin_gui* gui = nullptr;
    // Zero means not made yet, which TearDown relies on. The parents belong to this fixture, the
    // children to the editors.
    Window clapParent = 0, vstParent = 0, clapChild = 0, vstChild = 0;
};

TEST_F(ClapEditorX11, EmbeddedEditorShowsWhatTheVstEditorShows)
{
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, clapChild, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // IsViewable also requires every ancestor to be mapped, so this covers the parent as well as
    // the child.
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(sameScreens());

    // A change from the host shows on the next timer rounds.
    ClapEventList change;
    // Parameter 5 runs from 0 to 1 in CLAP too, so both sides take the same number unscaled.
    change.paramValue(0, 5, 0.9);
    clap.flush(change);
    vst.setParameter(5, 0.9f);
    pump(20);
    EXPECT_TRUE(sameScreens());
}

TEST_F(ClapEditorX11, KnobGestureReachesTheHostAsGestureAndValueEvents)
{
    // Clears what opening the editors may have left, so that only the drag is counted and compared
    // below.
    clap.flushRequests = 0;
    vst.takeCalls();
    dragSens();
    EXPECT_NEAR(clapValue(4), vst.getParameter(4), 1e-6);
    EXPECT_GT(vst.getParameter(4), 0.5f);

    // Not processing: the plug-in asks for a flush and hands its edits over there.
    EXPECT_GE(clap.flushRequests.load(), 1);
    ClapEventList sent;
    clap.flush(ClapEventList(), &sent);
    std::vector<HostCall> edits = editsAmong(vst.takeCalls());
    // A gesture needs at least a begin, one value and an end. The two lists are then compared pair
    // by pair, so order counts as well as number.
    ASSERT_GE(edits.size(), 3u);
    ASSERT_EQ(sent.size(), edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const clap_event_header& e = sent.at(i);
        std::uint16_t expected = edits[i].opcode == audioMasterBeginEdit ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                 : edits[i].opcode == audioMasterEndEdit ? CLAP_EVENT_PARAM_GESTURE_END
                                                                         : CLAP_EVENT_PARAM_VALUE;
        EXPECT_EQ(e.type, expected) << i;
        if (e.type == CLAP_EVENT_PARAM_VALUE) {
            // A CLAP event starts with its header, so once the type is known the same address can
            // be read as the full event.
            const clap_event_param_value& v = reinterpret_cast<const clap_event_param_value&>(e);
            EXPECT_EQ(v.param_id, 4u);
            // Exact equality works because a float widens to double without loss and this
            // parameter needs no scaling.
            EXPECT_EQ(v.value, static_cast<double>(edits[i].opt));
        } else {
            EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture&>(e).param_id, 4u);
        }
    }
    pump(20);
    EXPECT_TRUE(sameScreens());
}

TEST_F(ClapEditorX11, DestroyRemovesTheEditorAndItsTimer)
{
    // The VST editor stays open throughout, so vstChild is still valid for the comparison after
    // reopening.
    gui->destroy(plugin);
    EXPECT_EQ(childOf(clapParent), 0u);
    EXPECT_TRUE(clap.timerIds.empty());
    // And it opens again in the same window.
    openClapEditor();
    EXPECT_TRUE(sameScreens());
}

TEST_F(ClapEditorX11, GestureWhileProcessingComesOutOfTheNextBlock)
{
    ASSERT_TRUE(clap.activate(48000.0, 256));
    clap.flushRequests = 0;
    dragSens();
    // Processing: no flush is asked for; the next block hands the edits over, oldest first.
    EXPECT_EQ(clap.flushRequests.load(), 0);
    std::vector<float> in(256, 0.0f), out[2] = {std::vector<float>(256), std::vector<float>(256)};
    ClapEventList sent;
    ASSERT_EQ(clap.process(in.data(), in.data(), out[0].data(), out[1].data(), 256, nullptr, &sent),
              CLAP_PROCESS_CONTINUE);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(sent.at(sent.size() - 1).type, CLAP_EVENT_PARAM_GESTURE_END);
    // The last event is the gesture's end, so the one before it is the final value: with 5 events,
    // index 3. The size check above keeps the index in range.
    const clap_event_param_value& last = reinterpret_cast<const clap_event_param_value&>(sent.at(sent.size() - 2));
    EXPECT_EQ(last.header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(last.value, clapValue(4));
    // Handed over once only.
    ClapEventList again;
    clap.process(in.data(), in.data(), out[0].data(), out[1].data(), 256, nullptr, &again);
    EXPECT_EQ(again.size(), 0u);
}
