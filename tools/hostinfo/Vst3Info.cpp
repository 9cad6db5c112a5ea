// What a VST 3 host sees of a module: the factory's classes, then the first audio effect's
// buses, latency, parameters and programs, in the same form as the VST 2.4 report.
#include "Vst3Info.h"

#include "Vst3Host.h"

#include <cstdio>

using namespace vst3;

// Returns 0 after a report, 2 when the module does not load and 3 when it gives no usable
// instance, the same statuses as the VST 2.4 path in main.
int printVst3Info(const std::string& path)
{
    Vst3Module module(Vst3Module::moduleOf(path));
    if (!module.loaded()) {
        std::fprintf(stderr, "zv-hostinfo: cannot load %s\n", module.error().c_str());
        return 2;
    }
    PFactoryInfo factory;
    module.factory->getFactoryInfo(&factory);
    Vst3Instance plugin(module);
    PClassInfo info;
    // The instance is tested first, so class 0 is asked for only when there is one. Its name and
    // category head the report.
    if (!plugin.ok() || module.factory->getClassInfo(0, &info) != kResultOk) {
        std::fprintf(stderr, "zv-hostinfo: %s gave no audio effect instance\n", path.c_str());
        return 3;
    }
    // Stays "?" when the factory has no IPluginFactory2 or does not describe class 0 through it,
    // since the plain class info carries no version.
    std::string version = "?";
    void* object = nullptr;
    // A successful query hands over a reference, which is released once below whether or not
    // getClassInfo2 succeeds. The version text is copied into the string because info2 ends with
    // this block.
    if (module.factory->queryInterface(reinterpret_cast<const char*>(IPluginFactory2_iid.bytes), &object)
        == kResultOk) {
        PClassInfo2 info2;
        if (static_cast<IPluginFactory2*>(object)->getClassInfo2(0, &info2) == kResultOk)
            version = info2.version;
        static_cast<IPluginFactory2*>(object)->release();
    }
    plugin.start();
    std::printf("plug-in   %s\n", path.c_str());
    std::printf("effect    %s (VST 3, %s)\n", info.name, info.category);
    std::printf("vendor    %s, version %s\n", factory.vendor, version.c_str());
    std::printf("audio     %d in, %d out, latency %u samples, MIDI inputs %d\n",
                plugin.component->getBusCount(kAudio, kInput), plugin.component->getBusCount(kAudio, kOutput),
                static_cast<unsigned>(plugin.processor->getLatencySamples()),
                plugin.component->getBusCount(kEvent, kInput));

    // The parameters a host lists: the hidden controller proxies left out.
    std::vector<ParameterInfo> shown;
    // Parameters are listed by index but read and set by id, and the two need not be equal. Later
    // calls therefore use parameter.id, never the loop index.
    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i) {
        ParameterInfo parameter;
        if (plugin.controller->getParameterInfo(i, parameter) == kResultOk
            && !(parameter.flags & ParameterInfo::kIsHidden))
            shown.push_back(parameter);
    }
    std::printf("\n%d parameters:\n", static_cast<int>(shown.size()));
    for (const ParameterInfo& parameter : shown)
        std::printf("  %u  %-8s %-10s %s\n", static_cast<unsigned>(parameter.id), toUtf8(parameter.title).c_str(),
                    plugin.paramText(parameter.id, plugin.controller->getParamNormalized(parameter.id)).c_str(),
                    toUtf8(parameter.units).c_str());

    ProgramListInfo list{};
    ParamID programParam = 0;
    // A separate flag is needed because 0 is itself a valid parameter id, so programParam alone
    // cannot say that none was found. If several shown parameters carry the program-change flag,
    // the last one wins.
    bool haveProgram = false;
    for (const ParameterInfo& parameter : shown)
        if (parameter.flags & ParameterInfo::kIsProgramChange) {
            programParam = parameter.id;
            haveProgram = true;
        }
    // Programs are printed only when the plug-in has a unit interface, at least one program list
    // and a shown program-change parameter to select them with. Only list 0 is reported.
    if (plugin.unitInfo && plugin.unitInfo->getProgramListCount() > 0
        && plugin.unitInfo->getProgramListInfo(0, list) == kResultOk && haveProgram) {
        std::printf("\n%d programs:\n", list.programCount);
        for (int32 p = 0; p < list.programCount; ++p) {
            String128 name = {};
            plugin.unitInfo->getProgramName(list.id, p, name);
            // Spreads the program numbers evenly over 0..1, as a stepped parameter needs: with 16
            // programs, program 3 is 3 / 15 = 0.2 and program 15 is 1.0. A single program gets
            // 0.0, which avoids dividing by zero.
            double value = list.programCount > 1 ? static_cast<double>(p) / (list.programCount - 1) : 0.0;
            // Must precede the value texts below, which are read back from the same controller and
            // so show what it holds after this program change.
            plugin.controller->setParamNormalized(programParam, value);
            std::printf("  %2d  %-10s", p, toUtf8(name).c_str());
            // The program parameter would only repeat the line's own number, and bypass is not
            // part of the sound, so both are left out of the values.
            for (const ParameterInfo& parameter : shown)
                if (!(parameter.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsBypass)))
                    std::printf(
                        " %s=%s", toUtf8(parameter.title).c_str(),
                        plugin.paramText(parameter.id, plugin.controller->getParamNormalized(parameter.id)).c_str());
            std::printf("\n");
        }
        // Normalised 0.0 is the first program, so the controller does not stay on the last one
        // listed.
        plugin.controller->setParamNormalized(programParam, 0.0);
    }
    return 0;
}
