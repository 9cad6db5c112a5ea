#include "ProcessorCheck.h"

#include "Platform.h"
#include "PluginInfo.h"

namespace {

int checkProcessor()
{
    int level = platform::processorSseLevel();
    // The only message this plug-in ever shows; loading goes on afterwards.
    if (level < 1)
        platform::showMessage("Cannot work. SSE available CPU is needed.", info::kVendor);
    return level;
}

} // namespace

int sseLevel = checkProcessor();
