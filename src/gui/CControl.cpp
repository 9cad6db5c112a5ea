/*
 * Turns button states into value changes that the host sees as edits and the listener hears of.
 * pressToDrag sorts out a press, beginDrag opens the edit, and dragGoesOn or releaseDrag closes
 * it, with the tracking flag shared between them. Values moved by the user are stored unclamped
 * first; reportChange then clamps them and calls the listener.
 */
#include "CControl.h"

#include "AEffGUIEditor.h"
#include "CControlListener.h"
#include "CDrawContext.h"
#include "CFrame.h"

#include <cstring>

namespace VSTGUI {

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    if (background != nullptr)
        setBackground(background);
    bDirty = false;
}

void CControl::bounceValue()
{
    float v = getValue();
    if (v > vmax)
        v = vmax;
    else if (v < vmin)
        v = vmin;
    setValue(v);
}

void CControl::beginEdit()
{
    if (pParentFrame != nullptr && pParentFrame->getEditor() != nullptr)
        pParentFrame->getEditor()->beginEdit(static_cast<VstInt32>(tag));
}

void CControl::endEdit()
{
    if (pParentFrame != nullptr && pParentFrame->getEditor() != nullptr)
        pParentFrame->getEditor()->endEdit(static_cast<VstInt32>(tag));
}

bool CControl::checkDefaultValue(CDrawContext* context, long buttons)
{
    // An exact match: with Shift also held the bits are 1 + 16 + 8 = 25, not 17, and nothing is
    // reset.
    if (buttons != (kLButton | kControl))
        return false;
    beginEdit();
    setValue(defaultValue);
    if (isDirty() && listener != nullptr)
        listener->valueChanged(context, this);
    endEdit();
    return true;
}

CMouseEventResult CControl::pressToDrag(CDrawContext* context, long buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // The listener is asked before the default-value reset, so a Control click that it takes does
    // not reach checkDefaultValue.
    if (listener != nullptr && (buttons & kModifierKeys)
        && listener->controlModifierClicked(context, this, buttons) != 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (checkDefaultValue(context, buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return kMouseEventHandled;
}

void CControl::beginDrag()
{
    // Whichever of dragGoesOn and releaseDrag sees the end first clears this, so one beginEdit
    // gets one endEdit.
    tracking = true;
    beginEdit();
}

bool CControl::dragGoesOn(long buttons)
{
    if (!tracking)
        return false;
    if (!(buttons & kLButton)) {
        tracking = false;
        endEdit();
        return false;
    }
    return true;
}

CMouseEventResult CControl::releaseDrag()
{
    if (!tracking)
        return kMouseEventNotHandled;
    tracking = false;
    endEdit();
    return kMouseEventHandled;
}

void CControl::reportChange(CDrawContext* context, bool ownEdit)
{
    // Clamping comes before the dirty check: with 1 drawn and a maximum of 1, a push to 1.2 falls
    // back to 1 and is not reported, unless the control was marked dirty.
    bounceValue();
    if (isDirty() && listener != nullptr) {
        if (ownEdit)
            beginEdit();
        listener->valueChanged(context, this);
        if (ownEdit)
            endEdit();
    }
}

bool CControl::turnWheel(CDrawContext* context, float distance, bool ownEdit)
{
    if (!bMouseEnabled)
        return false;
    bool fine = context != nullptr && (context->getMouseButtons() & kShift);
    setValue(getValue() + distance * stepFor(fine));
    reportChange(context, ownEdit);
    return true;
}

bool CControl::isDirty() const
{
    return bDirty || getValue() != oldValue;
}

void CControl::setDirty(bool state)
{
    bDirty = state;
    // isDirty compares with this copy, so a change undone before the next drawing counts as none.
    if (!state)
        oldValue = getValue();
}

bool CControl::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CControl") == 0 || CView::isTypeOf(className);
}

} // namespace VSTGUI
