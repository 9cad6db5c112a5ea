// The editor base the plug-in's editor derives from: it owns the frame while the editor is
// open, passes host keys and wheel to it, forwards edits to the plug-in, and keeps the host
// alive while a control tracks the mouse (doIdleStuff).
#pragma once

#include "AEffEditor.h"

namespace VSTGUI {

class CFrame;

// How knobs follow the mouse; one setting for the whole process.
enum KnobMode { kCircularMode = 0, kRelativeCircularMode = 1, kLinearMode = 2 };

class AEffGUIEditor : public AEffEditor {
public:
    // Registers itself as the plug-in's editor.
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    bool isOpen() override { return frame != nullptr; }
    void idle() override;
    bool onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool onKeyUp(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool onWheel(float distance) override;
    bool setKnobMode(VstInt32 mode) override;
    void setParameter(VstInt32 index, float value) override;
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    // Called between mouse movements while a control tracks the mouse. About every 50 ms
    // (calls in between only pause 4 ms): this editor's idle, one waiting paint message, then
    // the host's idle with inIdleStuff raised.
    virtual void doIdleStuff();

    CFrame* getFrame() const { return frame; }
    static VstInt32 getKnobMode();

    static constexpr unsigned long kIdleInterval = 50; // milliseconds
    static constexpr int kIdlePause = 4;               // milliseconds

protected:
    // Sleeps the calling thread; the editor's idle gives the host's other threads a moment.
    static void pause(int milliseconds);

    ERect rect;
    CFrame* frame = nullptr;
    unsigned long lastTicks;
    bool inIdleStuff = false;

private:
    bool oleInitialised;
};

} // namespace VSTGUI
