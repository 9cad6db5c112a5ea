// The back end without a display: frames live in memory only and there is no message queue.
// Tests drive a frame through its event operations directly.
#include "CPlatformWindow.h"
#include "GuiSystem.h"

namespace VSTGUI {

CPlatformWindow* CPlatformWindow::create(CFrame*, void*, bool* failed)
{
    *failed = false;
    return nullptr;
}

bool dispatchOneMessage()
{
    return false;
}

bool dispatchOnePaintMessage()
{
    return false;
}

} // namespace VSTGUI
