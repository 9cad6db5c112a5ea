#include "ClapIdleTimer.h"
#include "ClapInterfaces.h"

#include <windows.h>

#include <vector>

namespace {

// Thread timers carry no context: the running ones by their id. Main thread only.
std::vector<ClapIdleTimer*>& timers()
{
    static std::vector<ClapIdleTimer*> list;
    return list;
}

std::vector<UINT_PTR>& timerIds()
{
    static std::vector<UINT_PTR> list;
    return list;
}

void CALLBACK timerProc(HWND, UINT, UINT_PTR idEvent, DWORD)
{
    for (std::size_t i = 0; i < timerIds().size(); ++i)
        if (timerIds()[i] == idEvent) {
            timers()[i]->fire();
            return;
        }
}

} // namespace

bool ClapIdleTimer::start(unsigned periodMs, Tick newTick, void* newContext)
{
    stop();
    tick = newTick;
    context = newContext;
    // A thread timer, not one on the host's window: its ids cannot clash with the host's own.
    UINT_PTR timer = SetTimer(nullptr, 0, periodMs, timerProc);
    if (timer == 0)
        return false;
    id = timer;
    timers().push_back(this);
    timerIds().push_back(timer);
    return true;
}

void ClapIdleTimer::stop()
{
    if (id == 0)
        return;
    KillTimer(nullptr, id);
    for (std::size_t i = 0; i < timerIds().size(); ++i)
        if (timerIds()[i] == id) {
            timerIds().erase(timerIds().begin() + static_cast<std::ptrdiff_t>(i));
            timers().erase(timers().begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    id = 0;
}

const char* ClapIdleTimer::windowApi()
{
    return CLAP_WINDOW_API_WIN32;
}
