// The window a host gives the editor to open in: a real top-level window on Windows, none on
// Linux (the editor then draws in memory only).
#pragma once

class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    // What effEditOpen takes: the HWND on Windows, null on Linux.
    void* handle() const { return window; }
    // Handles the calling thread's waiting window messages, as a host's message loop does.
    void pump();

private:
    void* window = nullptr;
};
