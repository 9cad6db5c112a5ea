// One plug-in instance as the fuzz targets drive it: built directly (no shared object to load),
// spoken to through its AEffect record as a host does, closed through the dispatcher at the end.
#pragma once

#include "CcMap.h"
#include "FuzzInput.h"
#include "MyZumvoce.h"
#include "Platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

class FuzzPlugin {
public:
    FuzzPlugin() : plugin((setAsideIniFile(), new MyZumvoce(&FuzzPlugin::host))), effect(plugin->getAeffect()) {}
    ~FuzzPlugin() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); } // deletes the plug-in
    FuzzPlugin(const FuzzPlugin&) = delete;
    FuzzPlugin& operator=(const FuzzPlugin&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // Whatever came in, every parameter a host reads is a number within 0..1.
    void checkParameters(const char* after) const
    {
        for (int i = 0; i < effect->numParams; ++i) {
            float value = effect->getParameter(effect, i);
            ZV_FUZZ_CHECK(std::isfinite(value) && value >= 0.0f && value <= 1.0f, "parameter %d is %g after %s", i,
                          static_cast<double>(value), after);
        }
    }

    // The host: a VST 2.4 host that answers nothing else.
    static VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    MyZumvoce* plugin;
    AEffect* effect;

    // The plug-in's INI file would be beside this executable, read by every instance and written
    // when it is destroyed: state shared from one input to the next, and each access reads into
    // a buffer of the largest file allowed. A folder in its place is refused at once, so every
    // instance starts from the default controller map and writes nothing.
    static void setAsideIniFile()
    {
        static const bool done = [] {
            char module[CcMap::kPathSize], ini[CcMap::kPathSize];
            if (platform::ownModulePath(module, sizeof(module)) && CcMap::iniPathFor(module, ini)) {
                struct stat info;
                if (lstat(ini, &info) == 0 && !S_ISDIR(info.st_mode))
                    unlink(ini);
                mkdir(ini, 0755);
            }
            return true;
        }();
        (void)done;
    }
};
