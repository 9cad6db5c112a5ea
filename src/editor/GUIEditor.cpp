#include "GUIEditor.h"

#include "AudioEffect.h"
#include "BitmapCache.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "CMyAnimKnob.h"
#include "CVerticalSlider.h"
#include "ParamRecord.h"

#include <algorithm>
#include <thread>

using namespace VSTGUI;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "setParameter runs on the audio thread: no locks");

namespace {

constexpr int kKindAnimKnob = 6;
constexpr int kKindVerticalSlider = 2;
constexpr float kRadiansPerDegree = 0.0174532925f;

CRect rectOf(const ParamRecord& record)
{
    return CRect(std::min(record.x, record.x + record.width), std::min(record.y, record.y + record.height),
                 std::max(record.x, record.x + record.width), std::max(record.y, record.y + record.height));
}

} // namespace

GUIEditor::GUIEditor(AudioEffect* plugin, ParamRecord* records, int count, int backgroundId) : AEffGUIEditor(plugin)
{
    this->plugin = plugin;
    this->backgroundId = backgroundId;
    opened.store(false);
    controlsInUse.store(0);
    // GDI+ before any picture is decoded; never from DllMain or a static constructor.
    startGdiplus(gdiplusInput, &gdiplusToken);

    paramCount = count > 0 ? count : 0;
    paramRecords = records;
    for (int i = 0; i < paramCount; ++i)
        paramRecords[i].control = nullptr;

    // The pictures are decoded at the first open (BitmapCache); until then the editor costs no
    // picture memory, and its rectangle comes from the background's PNG header.
    BitmapCache::addUser();
    background = nullptr;
    int width = 0, height = 0;
    CBitmap::getResourceSize(backgroundId, &width, &height);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(height);
    rect.right = static_cast<std::int16_t>(width);
}

GUIEditor::~GUIEditor()
{
    if (background != nullptr)
        background->forget();
    background = nullptr;
    BitmapCache::removeUser(); // the last instance gone: the shared pictures are given back
    stopGdiplus(gdiplusToken);
    gdiplusToken = 0;
}

bool GUIEditor::open(void* ptr)
{
    // A second open without a close would leave the first frame and its window behind.
    if (frame != nullptr)
        close();

    // Every picture the editor shows, decoded once for all instances (by whichever editor opens
    // first); the background is then held by this editor as well, until it is destroyed.
    BitmapCache::addBitmap(backgroundId);
    for (int i = 0; i < paramCount; ++i)
        BitmapCache::addBitmap(paramRecords[i].bitmapId);
    if (background == nullptr) {
        int height = 0;
        background = BitmapCache::findBitmap(backgroundId, &height);
        if (background != nullptr)
            background->remember();
        else
            background = new CBitmap(backgroundId); // the table is full: a picture of its own
    }

    CRect size(0, 0, background->getWidth(), background->getHeight());
    frame = new CFrame(size, ptr, this);
    if (frame->hasWindowFailed()) {
        // The host's window was refused (a bad parent): no editor, and the plug-in goes on as
        // if the open had never been asked for.
        frame->forget();
        frame = nullptr;
        return false;
    }
    AEffGUIEditor::open(ptr);
    frame->setBackground(background);

    for (int i = 0; i < paramCount; ++i)
        paramRecords[i].control = makeControl(i);

    opened.store(true);
    return true;
}

CControl* GUIEditor::makeControl(int index)
{
    ParamRecord& record = paramRecords[index];
    CRect size = rectOf(record);
    if (record.kind == kKindAnimKnob) {
        int height = 0;
        CBitmap* strip = BitmapCache::findBitmap(record.bitmapId, &height);
        long frames = record.frameHeight > 0 ? height / record.frameHeight : 0;
        CMyAnimKnob* knob = new CMyAnimKnob(size, this, index, frames, record.frameHeight, strip, CPoint(0, 0));
        frame->addView(knob, size, true);
        knob->setTransparency(true);
        knob->setStartAngle(static_cast<float>(record.startAngle) * kRadiansPerDegree);
        knob->setRangeAngle(static_cast<float>(record.rangeAngle) * kRadiansPerDegree);
        knob->setValue(plugin->getParameter(index));
        knob->setDefaultValue(record.defaultValue);
        knob->setWheelInc(record.steps > 1 ? 1.0f / static_cast<float>(record.steps - 1) : 0.05f);
        return knob;
    }
    if (record.kind == kKindVerticalSlider) {
        int height = 0;
        CBitmap* sliderBackground =
            record.bitmapId != 0 ? BitmapCache::findBitmap(record.bitmapId, &height) : background;
        CBitmap* handle = new CBitmap(record.handleBitmapId);
        // Without a picture of its own the slider shows the editor background beneath it.
        CPoint offset = record.bitmapId == 0 ? CPoint(record.x, record.y) : CPoint(record.offsetX, record.offsetY);
        CVerticalSlider* slider =
            new CVerticalSlider(size, this, index, record.y, record.y + record.height - handle->getHeight() - 1, handle,
                                sliderBackground, offset);
        handle->forget(); // the slider holds its own reference
        frame->addView(slider);
        slider->setOffsetHandle(CPoint(0, 0));
        slider->setValue(plugin->getParameter(index));
        slider->setDefaultValue(record.defaultValue);
        return slider;
    }
    return nullptr;
}

// Hand-over between setParameter on another thread and close, without a lock on the audio path:
// setParameter announces itself in controlsInUse before it tests `opened`, and close clears
// `opened` before it waits for controlsInUse to drop to zero. With sequentially consistent
// operations on both, a call either sees `opened` false, or close sees its count and waits until
// it has stored its value; only then are the controls deleted. The wait is at most one
// setParameter call, which neither draws nor allocates nor blocks.
void GUIEditor::setParameter(VstInt32 index, float value)
{
    (void)value; // the control shows the stored value, after clamping and quantising
    if (index < 0 || index >= paramCount)
        return;
    controlsInUse.fetch_add(1);
    if (opened.load()) {
        CControl* control = paramRecords[index].control;
        if (control != nullptr)
            control->setValue(plugin->getParameter(index));
    }
    controlsInUse.fetch_sub(1);
}

void GUIEditor::close()
{
    opened.store(false);
    while (controlsInUse.load() != 0)
        std::this_thread::yield();
    if (frame != nullptr) {
        frame->forget(); // the frame deletes every control it holds
        frame = nullptr;
    }
    for (int i = 0; i < paramCount; ++i)
        paramRecords[i].control = nullptr;
}

void GUIEditor::idle()
{
    pause(1);
    dispatchOneMessage();
    AEffGUIEditor::idle(); // dirty views redrawn, unless called from doIdleStuff's host idle
}

void GUIEditor::valueChanged(CDrawContext*, CControl* control)
{
    int index = static_cast<int>(control->getTag());
    float value = control->getValue();
    control->setValue(value);
    plugin->setParameterAutomated(index, value);
}
