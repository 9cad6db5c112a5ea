// Windows: hosts do not idle a VST 3 editor, so a thread timer of our own calls it on the
// thread that opened the editor (the host's user-interface thread).
#include "Vst3IdleTimer.h"

#include "Vst3View.h"

#include <windows.h>

#include <utility>
#include <vector>

using namespace vst3;

namespace {

// Timers of every open view in the process; touched on the user-interface thread only.
std::vector<std::pair<UINT_PTR, Vst3View*>>& timers()
{
    static std::vector<std::pair<UINT_PTR, Vst3View*>> all;
    return all;
}

void CALLBACK onTimer(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    (void)window, (void)message, (void)time;
    for (const std::pair<UINT_PTR, Vst3View*>& timer : timers())
        if (timer.first == id) {
            timer.second->idle();
            return;
        }
}

} // namespace

struct Vst3IdleTimer::Impl {
    UINT_PTR id = 0;
};

Vst3IdleTimer::Vst3IdleTimer(Vst3View& view) : view(view)
{}

Vst3IdleTimer::~Vst3IdleTimer()
{
    stop();
}

const char* Vst3IdleTimer::platformType()
{
    return kPlatformTypeHWND;
}

void Vst3IdleTimer::start(IPlugFrame* frame)
{
    (void)frame;
    stop();
    UINT_PTR id = SetTimer(nullptr, 0, 16, onTimer);
    if (id == 0)
        return;
    impl = new Impl;
    impl->id = id;
    timers().push_back({id, &view});
}

void Vst3IdleTimer::stop()
{
    if (impl == nullptr)
        return;
    KillTimer(nullptr, impl->id);
    std::vector<std::pair<UINT_PTR, Vst3View*>>& all = timers();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].first == impl->id) {
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    delete impl;
    impl = nullptr;
}
