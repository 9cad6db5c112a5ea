// The frame's window on the screen, one implementation per back end. The window only shows the
// frame's picture and turns system events into calls on the frame; all handling is shared.
#pragma once

#include "CRect.h"

namespace VSTGUI {

class CFrame;

class CPlatformWindow {
public:
    virtual ~CPlatformWindow() = default;

    // That part of the picture changed: show it again.
    virtual void invalidRect(const CRect& rect) = 0;
    // The system's handle of the window (HWND, X11 window id).
    virtual void* getSystemHandle() const = 0;

    // A child window of parent showing the frame; null when there is no parent or no display,
    // and the frame then lives in memory only. Null with *failed set when the system refused the
    // window (the parent is not a window, or went away while the child was made).
    static CPlatformWindow* create(CFrame* frame, void* parent, bool* failed);
};

} // namespace VSTGUI
