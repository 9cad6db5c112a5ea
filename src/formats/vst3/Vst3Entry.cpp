// The module's entry every host looks up: the factory.
#include "Vst3Factory.h"

#if defined(_WIN32)
#define VST3_EXPORT
#else
#define VST3_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VST3_EXPORT vst3::IPluginFactory* VST3_API GetPluginFactory()
{
    return &Vst3Factory::instance();
}
