// The UI module: the plug-in's own editor, opened through instance access in the host's X11
// window. The editor belongs to the instance (it reads the instance's values and follows changes
// the instance makes itself, MIDI controllers included), so the UI talks to the instance directly;
// its edits are also written to the host's control ports, so that the host's view and its
// automation follow them.
#include "Lv2EditorLink.h"
#include "PluginInfo.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <cstring>
#include <new>
#include <set>

namespace {

constexpr uint32_t kFirstParameterPort = 5; // the control ports of the seven parameters follow the MIDI input
constexpr int kParameters = 7;

const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0)
            return features[i]->data;
    return nullptr;
}

// Xlib's default handler ends the process on any error, such as a parent window that is gone:
// our own queries record the error instead, and the host's handler is back afterwards.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The children of window, to tell the editor's window from what the host already had there.
std::set<Window> childrenOf(Display* display, Window window)
{
    std::set<Window> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        result.insert(children, children + count);
        if (children != nullptr)
            XFree(children);
    }
    return result;
}

class Lv2Ui : public Lv2UiSink {
public:
    Lv2Ui(Lv2EditorLink* link, LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch)
        : link(link), write(write), controller(controller), touch(touch)
    {}

    ~Lv2Ui() override
    {
        link->setUiSink(nullptr);
        link->closeEditor();
    }

    // Opens the editor in parent; the editor's own window, or 0 when it cannot be shown.
    Window open(Window parent)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return 0;
        XErrorHandler hostHandler = XSetErrorHandler(ignoreXError);
        std::set<Window> before = childrenOf(display, parent);
        Window editorWindow = 0;
        if (link->openEditor(parent)) {
            // The editor made its window on a connection of its own: look until the server has it.
            for (int attempt = 0; attempt < 50 && editorWindow == 0; ++attempt) {
                XSync(display, False);
                for (Window child : childrenOf(display, parent))
                    if (before.count(child) == 0)
                        editorWindow = child;
            }
        }
        XSync(display, False);
        XSetErrorHandler(hostHandler);
        XCloseDisplay(display);
        if (editorWindow == 0) {
            link->closeEditor();
            return 0;
        }
        link->setUiSink(this);
        return editorWindow;
    }

    void idle() { link->idleEditor(); }

    void parameterEdited(int index, float value) override
    {
        if (index < 0 || index >= kParameters)
            return;
        write(controller, kFirstParameterPort + static_cast<uint32_t>(index), sizeof(float), 0, &value);
    }

    void gestureChanged(int index, bool begins) override
    {
        if (touch != nullptr && index >= 0 && index < kParameters)
            touch->touch(touch->handle, kFirstParameterPort + static_cast<uint32_t>(index), begins);
    }

private:
    Lv2EditorLink* link;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (std::strcmp(pluginUri, info::kLv2Uri) != 0 || write == nullptr)
        return nullptr;
    auto* link = static_cast<Lv2EditorLink*>(const_cast<void*>(findFeature(features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
    if (link == nullptr || parent == nullptr)
        return nullptr;
    auto* touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
    Lv2Ui* ui = new (std::nothrow) Lv2Ui(link, write, controller, touch);
    if (ui == nullptr)
        return nullptr;
    Window editorWindow = ui->open(reinterpret_cast<Window>(parent));
    if (editorWindow == 0) {
        delete ui;
        return nullptr;
    }
    if (auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, info::kEditorWidth, info::kEditorHeight);
    *widget = reinterpret_cast<LV2UI_Widget>(editorWindow);
    return ui;
}

void cleanup(LV2UI_Handle handle)
{
    delete static_cast<Lv2Ui*>(handle);
}

void portEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*)
{
    // The instance shows its own values: a port change reaches the editor when the plug-in runs.
}

int idle(LV2UI_Handle handle)
{
    static_cast<Lv2Ui*>(handle)->idle();
    return 0;
}

const void* extensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {info::kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
