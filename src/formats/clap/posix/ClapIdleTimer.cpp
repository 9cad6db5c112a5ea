#include "ClapIdleTimer.h"
#include "ClapInterfaces.h"

// An X11 plug-in has no event loop of its own to hang a timer on: the host's timer-support does it.
bool ClapIdleTimer::start(unsigned periodMs, Tick newTick, void* newContext)
{
    (void)periodMs, (void)newTick, (void)newContext;
    return false;
}

void ClapIdleTimer::stop()
{
    id = 0;
}

const char* ClapIdleTimer::windowApi()
{
    return CLAP_WINDOW_API_X11;
}
