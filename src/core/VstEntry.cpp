// The library's entry point: the host hands in its callback and gets one instance's AEffect.
#include "MyZumvoce.h"

#include <new>

#if defined(_WIN32)
#define VST_EXPORT
#else
#define VST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VST_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    MyZumvoce* plugin = nullptr;
    try {
        plugin = new MyZumvoce(audioMaster);
    } catch (...) {
        // Out of memory while building: whatever was built has been released.
        return nullptr;
    }
    return plugin->getAeffect();
}

#if !defined(_WIN32)
// Older hosts look only for "main". A C++ function cannot be called main and return a pointer,
// so the second name is given to a forwarding function by its assembler label.
extern "C" VST_EXPORT AEffect* vstMainAlias(audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* vstMainAlias(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}
#endif
