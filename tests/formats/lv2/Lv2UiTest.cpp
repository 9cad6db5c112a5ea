// The LV2 UI module as a host embeds it (under Xvfb): instantiated with the host's parent window
// and instance access to a running instance, idled by the host, compared pixel for pixel with the
// VST 2.4 binary's editor in the same state, and its edits written to the host's control ports.
#include "Lv2World.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace lv2test;

namespace {

constexpr int kWidth = 416;
constexpr int kHeight = 264;

// One connection for the program: an X server resets when its last client leaves.
Display* testDisplay()
{
    // Opened on the first call and kept until the program ends. A null result means that no X
    // server answered, which SetUp reports.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

struct PortWrite {
    uint32_t port;
    float value;
};

struct Touch {
    uint32_t port;
    bool grabbed;
};

// Plays the host for one UI. The DSP instance is a member, so it outlives the UI, which TearDown
// closes and which reaches the instance through its handle. Port writes and touches from the UI
// are collected in order of arrival for the tests to check.
class Lv2UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
        ASSERT_NE(plugin(), nullptr) << kUri << " not found through LV2_PATH";
        ASSERT_TRUE(lv2.ok());

        LilvUIs* uis = lilv_plugin_get_uis(plugin());
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        // Copied, because lilv's string is freed a few lines below while instantiate() needs the
        // path later.
        bundlePath = bundle;
        module = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free(binary);
        lilv_free(bundle);
        lilv_uis_free(uis);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        // A host asks for index after index until it gets null, so this says that the module
        // offers one UI.
        EXPECT_EQ(entry(1), nullptr);

        // The windows are 416 wide, so the first ends at x 436 and the second starts at 460. They
        // must not overlap: a covered area has no dependable pixels to capture.
        lv2Parent = makeParent(20);
        vst2Parent = makeParent(460);
    }

    void TearDown() override
    {
        // The UI closes first, while its parent window and its code still exist; the windows go
        // next and the module last. The null checks matter because TearDown also runs after a
        // SetUp that stopped halfway.
        if (handle != nullptr)
            descriptor->cleanup(handle);
        if (vst2.effect != nullptr) {
            vst2.dispatch(effEditClose);
            vst2.close();
        }
        for (Window w : {lv2Parent, vst2Parent})
            if (w != 0)
                XDestroyWindow(display, w);
        XSync(display, False);
        if (module != nullptr)
            dlclose(module);
    }

    Window makeParent(int x)
    {
        Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, 20, kWidth, kHeight, 0, 0, 0);
        // The event mask is set before mapping, or the MapNotify awaited below could be missed and
        // the loop would wait forever. The window has to be mapped before its contents can be read
        // with XGetImage.
        XSelectInput(display, w, StructureNotifyMask);
        XMapWindow(display, w);
        for (XEvent event; XNextEvent(display, &event), event.type != MapNotify;) {}
        return w;
    }

    LV2UI_Handle instantiate(Window parent, bool withInstance = true)
    {
        LV2_Feature parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
        LV2_Feature access = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(lv2.instance)};
        // The UI keeps the touch feature's address: it lives as long as the test.
        touchSink = {this, &Lv2UiTest::onTouch};
        LV2_Feature touchFeature = {LV2_UI__touch, &touchSink};
        // The list ends at the first null, so without the instance the third entry simply ends it
        // early. The array and the parent and access features live only for this call.
        const LV2_Feature* features[] = {&parentFeature, &touchFeature, withInstance ? &access : nullptr, nullptr};
        return descriptor->instantiate(descriptor, kUri, bundlePath.c_str(), &Lv2UiTest::onWrite, this, &widget,
                                       features);
    }

    static void onWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                        const void* buffer)
    {
        // The controller is the fixture passed to instantiate(). Protocol 0 stands for a plain
        // float written to a control port, which is why the buffer can be read as one after the
        // two checks.
        auto* self = static_cast<Lv2UiTest*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(protocol, 0u);
        self->writes.push_back({port, *static_cast<const float*>(buffer)});
    }

    static void onTouch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<Lv2UiTest*>(h)->touches.push_back({port, grabbed});
    }

    // The host's loop: the DSP runs, the UI and the VST 2.4 editor are idled.
    void pump(int rounds)
    {
        std::vector<float> silence(64, 0.0f), out0(64), out1(64);
        auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        for (int i = 0; i < rounds; ++i) {
            // The DSP runs before the UI is idled, so a port changed by the test has reached the
            // instance when the editor next looks. Twenty rounds run 1280 frames and take at least
            // 20 ms.
            lv2.run(silence.data(), silence.data(), out0.data(), out1.data(), 64);
            if (handle != nullptr && idle != nullptr)
                idle->idle(handle);
            if (vst2.effect != nullptr)
                vst2.dispatch(effEditIdle);
            usleep(1000);
        }
        XSync(display, False);
    }

    Window childOf(Window window)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display, False);
        // Returns the first child, or 0 if there is none. The tests use 0 as proof that no editor
        // window is left in the parent.
        if (XQueryTree(display, window, &root, &up, &children, &count) && count > 0)
            found = children[0];
        if (children != nullptr)
            XFree(children);
        return found;
    }

    std::vector<unsigned long> capture(Window w)
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        // A failed capture gives an empty vector, which screensMatch reports by its size.
        if (image == nullptr)
            return pixels;
        // Row by row, so pixel x, y sits at index y * kWidth + x. screensMatch relies on this to
        // turn an index back into a position: 1000 becomes 168,2.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }

    // Opens the VST 2.4 editor with the LV2 instance's values and compares the two screens.
    ::testing::AssertionResult screensMatch()
    {
        // The first call loads and opens the VST 2.4 instance. Later calls keep it but close its
        // editor, so that it opens anew below with the current values.
        if (vst2.effect == nullptr) {
            if (!library)
                library.reset(new PluginLibrary(PluginLibrary::defaultPath()));
            if (vst2.open(*library) == nullptr)
                return ::testing::AssertionFailure() << "no VST 2.4 instance";
        } else {
            vst2.dispatch(effEditClose);
        }
        for (int i = 0; i < kParameters; ++i)
            vst2.setParameter(i, currentValue(i));
        if (vst2.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(vst2Parent))) != 1)
            return ::testing::AssertionFailure() << "the VST 2.4 editor did not open";
        pump(20);
        std::vector<unsigned long> a = capture(static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget)));
        std::vector<unsigned long> b = capture(childOf(vst2Parent));
        if (a.size() != static_cast<size_t>(kWidth * kHeight) || b.size() != a.size())
            return ::testing::AssertionFailure() << "captured " << a.size() << " and " << b.size() << " pixels";
        int wrong = 0, first = -1;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                if (first < 0)
                    first = static_cast<int>(i);
                ++wrong;
            }
        if (wrong != 0)
            return ::testing::AssertionFailure()
                   << wrong << " pixels differ, first at " << first % kWidth << "," << first / kWidth;
        return ::testing::AssertionSuccess();
    }

    // The instance's value of a parameter, read from its saved bank's current program: the
    // instance itself, not the ports.
    float currentValue(int index)
    {
        std::vector<Instance::Stored> saved;
        lv2.save(saved);
        // The single program's values are what the VST 2.4 instance shows after the same bank.
        if (vst2.effect != nullptr && saved.size() == 1) {
            // This replaces the whole state of the VST 2.4 instance, so anything set there before
            // is lost.
            vst2.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(saved[0].value.size()), saved[0].value.data());
            return vst2.getParameter(index);
        }
        // Used while no VST 2.4 instance is open to interpret the bank.
        return lv2.control(index);
    }

    void send(Window w, int type, int x, int y, unsigned state, unsigned button)
    {
        // Motion events are filled through the button member as well. Both structures match up to
        // the state field, and button 0 lies where a motion event keeps its hint flag, so it reads
        // as a normal motion.
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = w;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.state = state;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        // XSendEvent delivers to clients that selected this mask on the window, so it has to fit
        // the event type or the editor would not get the event.
        long mask = type == ButtonPress     ? ButtonPressMask
                    : type == ButtonRelease ? ButtonReleaseMask
                                            : PointerMotionMask;
        XSendEvent(display, w, True, mask, &event);
        XFlush(display);
    }

    Display* display = nullptr;
    Instance lv2;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    std::string bundlePath;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Touch touchSink = {};
    Window lv2Parent = 0, vst2Parent = 0;
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;
    std::unique_ptr<PluginLibrary> library;
    TestHost vst2;
};

TEST_F(Lv2UiTest, EmbedsTheEditorInTheHostWindowWithTheVst2Pixels)
{
    lv2.setControl(4, 0.2f);
    lv2.setControl(6, 0.9f);
    // Lets the instance take both port values before the editor opens, so the first picture
    // already has to show them.
    pump(2);
    handle = instantiate(lv2Parent);
    ASSERT_NE(handle, nullptr);
    Window editor = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget));
    EXPECT_EQ(childOf(lv2Parent), editor);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, editor, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    pump(20);
    EXPECT_TRUE(screensMatch());

    // The host moves a port: the editor follows once the plug-in runs.
    lv2.setControl(5, 0.75f);
    pump(20);
    EXPECT_TRUE(screensMatch());
}

TEST_F(Lv2UiTest, EditorDragsAreWrittenToTheHostsPortsAsGestures)
{
    lv2.setControl(4, 0.3f);
    pump(2);
    handle = instantiate(lv2Parent);
    ASSERT_NE(handle, nullptr);
    Window editor = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget));
    pump(10);
    send(editor, ButtonPress, 52, 68, 0, Button1); // the Sens knob
    // Ten steps of 5 pixels move the pointer up from y 68 to y 18, with the button held in the
    // state mask and the host loop running between the steps.
    for (int step = 1; step <= 10; ++step) {
        send(editor, MotionNotify, 52, 68 - 5 * step, Button1Mask, 0);
        pump(2);
    }
    send(editor, ButtonRelease, 52, 68 - 50, Button1Mask, Button1);
    pump(10);

    ASSERT_FALSE(writes.empty());
    for (const PortWrite& w : writes)
        EXPECT_EQ(w.port, kFirstParameterPort + 4);
    // A drag of 300 pixels covers the full range, so 50 pixels upwards add about 0.1667 to the 0.3
    // set at the start, giving about 0.4667.
    EXPECT_NEAR(writes.back().value, 0.3f + 50.0f / 300.0f, 1e-5f);
    // At least one grab and one release. The grab must come first and the release last, so that a
    // host can record the drag as one gesture.
    ASSERT_GE(touches.size(), 2u);
    EXPECT_TRUE(touches.front().grabbed);
    EXPECT_FALSE(touches.back().grabbed);
    EXPECT_EQ(touches.front().port, kFirstParameterPort + 4);

    // The instance has the value, and the host writing it back to the port changes nothing.
    lv2.setControl(4, writes.back().value);
    pump(5);
    EXPECT_NEAR(currentValue(4), 0.3f + 50.0f / 300.0f, 1e-5f);
    EXPECT_TRUE(screensMatch());
}

TEST_F(Lv2UiTest, RefusesWithoutInstanceAccessAndClosesCleanly)
{
    EXPECT_EQ(instantiate(lv2Parent, false), nullptr);
    EXPECT_EQ(childOf(lv2Parent), 0u);
    handle = instantiate(lv2Parent);
    ASSERT_NE(handle, nullptr);
    pump(5);
    descriptor->cleanup(handle);
    // Cleared so that TearDown does not clean up the same handle a second time.
    handle = nullptr;
    EXPECT_EQ(childOf(lv2Parent), 0u);
    // Open again after a close: the editor comes back.
    handle = instantiate(lv2Parent);
    ASSERT_NE(handle, nullptr);
    pump(5);
    EXPECT_NE(childOf(lv2Parent), 0u);
}

} // namespace
