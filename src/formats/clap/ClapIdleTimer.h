// The editor's idle where the system gives the adapter a timer of its own (Windows); on Linux
// the host's timer-support drives it instead. One implementation per system: win32/, posix/.
#pragma once

#include <cstdint>

class ClapIdleTimer {
public:
    typedef void (*Tick)(void* context);

    ~ClapIdleTimer() { stop(); }

    // Starts calling tick(context) on this (the main) thread every periodMs; false where this
    // system gives no timer of our own.
    bool start(unsigned periodMs, Tick tick, void* context);
    void stop();
    bool running() const { return id != 0; }

    // The window system the editor embeds into: CLAP's "win32" or "x11".
    static const char* windowApi();

    // Called by the system's timer.
    void fire() { tick(context); }

private:
    std::uintptr_t id = 0;
    Tick tick = nullptr;
    void* context = nullptr;
};
