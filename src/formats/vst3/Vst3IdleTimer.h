// Calls a view's idle about sixty times a second while its editor is open. The Linux build asks
// the host's run loop (found on the view's frame) for a timer; the Windows build sets its own.
#pragma once

#include "Vst3Interfaces.h"

class Vst3View;

class Vst3IdleTimer {
public:
    explicit Vst3IdleTimer(Vst3View& view);
    ~Vst3IdleTimer();
    Vst3IdleTimer(const Vst3IdleTimer&) = delete;
    Vst3IdleTimer& operator=(const Vst3IdleTimer&) = delete;

    void start(vst3::IPlugFrame* frame);
    void stop();

    // The window type the editor can open on: "HWND" or "X11EmbedWindowID".
    static const char* platformType();

private:
    struct Impl;
    Vst3View& view;
    Impl* impl = nullptr;
};
