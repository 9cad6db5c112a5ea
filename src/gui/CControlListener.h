// Who hears of user changes on controls: the editor.
#pragma once

namespace VSTGUI {

class CControl;
class CDrawContext;

class CControlListener {
public:
    virtual ~CControlListener() = default;

    // A user changed the control's value; called between the control's beginEdit and endEdit.
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // A click with Shift, Control or Alt held; non-zero when the listener took it, so the
    // control does nothing more with it.
    virtual long controlModifierClicked(CDrawContext* context, CControl* control, long buttons)
    {
        (void)context, (void)control, (void)buttons;
        return 0;
    }
};

} // namespace VSTGUI
