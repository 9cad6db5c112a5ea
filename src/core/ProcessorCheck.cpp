#include "ProcessorCheck.h"

#include "Platform.h"

namespace {

int checkProcessor()
{
    int level = platform::processorSseLevel();
    // The only message this plug-in ever shows; loading goes on afterwards.
    if (level < 1)
        platform::showMessage("Cannot work. SSE available CPU is needed.", "Velmor");
    return level;
}

} // namespace

int sseLevel = checkProcessor();
