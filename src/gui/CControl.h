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
    CControlListener* listener;
    long tag;
    std::atomic<float> value{0.0f};
    float oldValue = 0.0f; // the value at the last drawing
    float defaultValue = 0.5f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
};

} // namespace VSTGUI
