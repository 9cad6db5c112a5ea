#include "CControl.h"

#include "AEffGUIEditor.h"
#include "CControlListener.h"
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
    if (buttons != (kLButton | kControl))
        return false;
    beginEdit();
    setValue(defaultValue);
    if (isDirty() && listener != nullptr)
        listener->valueChanged(context, this);
    endEdit();
    return true;
}

bool CControl::isDirty() const
{
    return bDirty || getValue() != oldValue;
}

void CControl::setDirty(bool state)
{
    bDirty = state;
    if (!state)
        oldValue = getValue();
}

bool CControl::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CControl") == 0 || CView::isTypeOf(className);
}

} // namespace VSTGUI
