/*
 * Routes the host's editor calls to the frame and the editor's edits to the plug-in. The frame
 * starts as null and open here only stores the parent window, so until a derived class sets a
 * frame, keys and wheel are answered with false and idle does nothing. While a control tracks the
 * mouse, doIdleStuff takes over the idling and uses inIdleStuff to keep the host's idle from
 * coming back into the frame.
 */
#include "AEffGUIEditor.h"

#include "AudioEffect.h"
#include "CFrame.h"
#include "GuiSystem.h"
#include "Platform.h"

#include <atomic>

namespace VSTGUI {

namespace {
// Set by the plug-in once and by a host's knob-mode request; read by every knob at a press.
std::atomic<VstInt32> knobMode{kCircularMode};
} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    systemWindow = nullptr;
    frame = nullptr;
    rect = ERect{0, 0, 0, 0};
    inIdleStuff = false;
    lastTicks = platform::tickCount();
    if (effect != nullptr)
        effect->setEditor(this);
    oleInitialised = initializeOle();
}

void AEffGUIEditor::pause(int milliseconds)
{
#ifdef ZV_FUZZ_NO_PAUSE
    // The fuzz build: a pause steers nothing, and sleeping at every idle took a large share of a
    // host script's time.
    (void)milliseconds;
#else
    platform::sleepMilliseconds(milliseconds);
#endif
}

AEffGUIEditor::~AEffGUIEditor()
{
    // Balances only an initialisation that succeeded in the constructor.
    if (oleInitialised)
        uninitializeOle();
}

bool AEffGUIEditor::getRect(ERect** r)
{
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    return true;
}

void AEffGUIEditor::idle()
{
    // The host may answer masterIdle by idling this editor again; the flag turns that nested call
    // away.
    if (!inIdleStuff && frame != nullptr)
        frame->idle();
}

namespace {

// The host's key request as the frame takes it.
VstKeyCode keyCodeOf(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers)
{
    VstKeyCode keyCode;
    keyCode.character = character;
    keyCode.virt = static_cast<unsigned char>(virtualKey);
    keyCode.modifier = static_cast<unsigned char>(modifiers);
    return keyCode;
}

} // namespace

bool AEffGUIEditor::onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers)
{
    if (frame == nullptr)
        return false;
    VstKeyCode keyCode = keyCodeOf(character, virtualKey, modifiers);
    // The frame answers 1 for a key it used; any other result tells the host the key is still
    // free.
    return frame->onKeyDown(keyCode) == 1;
}

bool AEffGUIEditor::onKeyUp(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers)
{
    if (frame == nullptr)
        return false;
    VstKeyCode keyCode = keyCodeOf(character, virtualKey, modifiers);
    return frame->onKeyUp(keyCode) == 1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    if (frame == nullptr)
        return false;
    // The host sends only a distance, so the position and buttons are asked of the frame at this
    // moment.
    return frame->onWheel(frame->getCurrentMouseLocation(), distance, frame->getCurrentButtons());
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    // Relaxed order is enough because the mode is a single value that announces no other data.
    knobMode.store(mode, std::memory_order_relaxed);
    return true;
}

VstInt32 AEffGUIEditor::getKnobMode()
{
    return knobMode.load(std::memory_order_relaxed);
}

void AEffGUIEditor::setParameter(VstInt32 index, float value)
{
    (void)index, (void)value;
}

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    if (effect != nullptr)
        effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    if (effect != nullptr)
        effect->endEdit(index);
}

void AEffGUIEditor::doIdleStuff()
{
    unsigned long now = platform::tickCount();
    // Unsigned subtraction stays right when the count wraps: with a 32-bit unsigned long, from
    // 4294967290 to 10 is 16 ms, so this call only pauses.
    if (now - lastTicks < kIdleInterval) {
        pause(kIdlePause);
        return;
    }
    lastTicks = now;
    // Must run before inIdleStuff is raised, or idle would skip the frame.
    idle();
    dispatchOnePaintMessage();
    inIdleStuff = true;
    if (effect != nullptr)
        effect->masterIdle();
    inIdleStuff = false;
}

} // namespace VSTGUI
