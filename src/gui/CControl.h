// A view with a value from min to max that a user can change.
//
// The value may be set from any thread (the editor shows parameter changes of the audio thread)
// while the user-interface thread draws it, so it is an atomic float with relaxed access:
// a plain 32-bit move on the targets, no lock. Everything else belongs to the user-interface thread.
#pragma once

#include "CView.h"

#include <atomic>

namespace VSTGUI {

static_assert(std::atomic<float>::is_always_lock_free, "control values are set from the audio thread");

class CControlListener;

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);

    // Plain storage; drawing happens later, when the frame finds the control dirty.
    virtual void setValue(float newValue) { value.store(newValue, std::memory_order_relaxed); }
    virtual float getValue() const { return value.load(std::memory_order_relaxed); }
    virtual void setMin(float newMin) { vmin = newMin; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float newMax) { vmax = newMax; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float newDefault) { defaultValue = newDefault; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setWheelInc(float increment) { wheelInc = increment; }
    virtual float getWheelInc() const { return wheelInc; }
    virtual void setTag(long newTag) { tag = newTag; }
    virtual long getTag() const { return tag; }
    virtual void setListener(CControlListener* newListener) { listener = newListener; }
    CControlListener* getListener() const { return listener; }

    // Brings the value into min..max.
    virtual void bounceValue();
    // The start and end of a user gesture, passed on to the host as an edit of this tag.
    virtual void beginEdit();
    virtual void endEdit();
    // Control with the left button and nothing else: the default value, reported as one edit.
    // True when the click was used that way.
    virtual bool checkDefaultValue(CDrawContext* context, long buttons);

    // Dirty when marked so or when the value differs from the value last drawn.
    bool isDirty() const override;
    void setDirty(bool state = true) override;

    bool isTypeOf(const char* className) const override;

protected:
    // The gestures every control shares; each control adds only what its value does under the pointer.
    //
    // A press: only one that includes the left button counts. With a modifier held the listener may
    // take the click (controlModifierClicked); Control with the left button alone resets the value
    // (checkDefaultValue). kMouseEventHandled when the press starts a drag: the control then notes
    // where it starts and calls beginDrag.
    CMouseEventResult pressToDrag(CDrawContext* context, long buttons);
    // The drag starts: one edit until the left button goes up.
    void beginDrag();
    // A move during a drag: true while the left button is held. When it is no longer (another button
    // still is), the drag and its edit end.
    bool dragGoesOn(long buttons);
    // The button's release: the drag and its edit end.
    CMouseEventResult releaseDrag();
    // The user has moved the value: it is clamped and, when the change shows (isDirty), the
    // listener is told; with ownEdit that report is an edit of its own.
    void reportChange(CDrawContext* context, bool ownEdit);
    // A wheel or arrow-key step: the wheel increment, a tenth of it when fine (Shift held).
    float stepFor(bool fine) const { return fine ? wheelInc * 0.1f : wheelInc; }
    // A wheel movement of distance steps, fine ones while Shift is held; false when mouse input is off.
    bool turnWheel(CDrawContext* context, float distance, bool ownEdit);

    CControlListener* listener;
    long tag;
    std::atomic<float> value{0.0f};
    float oldValue = 0.0f; // the value at the last drawing
    float defaultValue = 0.5f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    bool tracking = false; // a drag is in progress
};

} // namespace VSTGUI
