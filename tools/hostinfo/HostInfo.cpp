// Loads a plug-in binary through its entry point and prints what a host sees of it:
// identity, capabilities, parameters and programs.
// Usage: zv-hostinfo [PLUGIN]   (default: the plug-in built beside this program)
#include "TestHost.h"
#include "Vst3Info.h"

#include <cstdio>
#include <cstring>

// Declared here rather than in a header, so this signature must be kept in step with the
// definition by hand. main returns its result as the exit status of the tool.
int printClapModule(const std::string& path); // ClapInfo.cpp

namespace {

void printUsage()
{
    std::printf("usage: zv-hostinfo [PLUGIN]\n"
                "Loads PLUGIN (default: the MyZumvoce binary beside this program) as a VST 2.4 host\n"
                "does and prints its identity, parameters and programs. A PLUGIN whose name ends in\n"
                ".vst3 (a VST 3 bundle folder or module) is loaded as a VST 3 host loads it, one\n"
                "ending in .clap as a CLAP host loads it.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zv-hostinfo %s\n", ZV_VERSION);
        return 0;
    }
    std::string path = argc > 1 ? argv[1] : PluginLibrary::defaultPath();
    // A VST 3 bundle is a folder, so its path may end in a separator: "X.vst3/" becomes "X.vst3"
    // before the suffix test. The size check keeps a lone "/" and keeps back() off an empty
    // string.
    std::string bare = path;
    while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\'))
        bare.pop_back();
    // The length test comes first because size() - 5 is unsigned and would wrap on a short path.
    // It also asks for at least one character before the suffix. The comparison is case-sensitive.
    if (bare.size() > 5 && bare.compare(bare.size() - 5, 5, ".vst3") == 0)
        return printVst3Info(bare);
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0)
        return printClapModule(path);
    PluginLibrary library(path);
    if (!library.loaded()) {
        std::fprintf(stderr, "zv-hostinfo: cannot load %s: %s\n", path.c_str(), library.error().c_str());
        return 2;
    }
    // Declared after the library, so the host is destroyed first and the library object outlives
    // it.
    TestHost host;
    AEffect* effect = host.open(library);
    if (effect == nullptr) {
        std::fprintf(stderr, "zv-hostinfo: %s has no VSTPluginMain or gave no instance\n", path.c_str());
        return 3;
    }
    // The id packs four characters with the first in the highest byte: 0x41424344 prints as
    // 'ABCD'. The final 0 ends the string for printf.
    char id[5] = {static_cast<char>(effect->uniqueID >> 24), static_cast<char>(effect->uniqueID >> 16),
                  static_cast<char>(effect->uniqueID >> 8), static_cast<char>(effect->uniqueID), 0};
    std::printf("plug-in   %s\n", path.c_str());
    std::printf("effect    %s\n", host.text(effGetEffectName).c_str());
    std::printf("product   %s\n", host.text(effGetProductString).c_str());
    std::printf("vendor    %s, version %ld\n", host.text(effGetVendorString).c_str(),
                static_cast<long>(host.dispatch(effGetVendorVersion)));
    std::printf("unique id '%s', VST version %ld\n", id, static_cast<long>(host.dispatch(effGetVstVersion)));
    std::printf("audio     %d in, %d out, initial delay %d samples, flags %d\n", effect->numInputs, effect->numOutputs,
                effect->initialDelay, effect->flags);
    // A writable array, because the dispatcher takes a plain void pointer, to which a string
    // literal does not convert.
    char receive[] = "receiveVstEvents";
    std::printf("MIDI      receiveVstEvents: %ld\n", static_cast<long>(host.dispatch(effCanDo, 0, 0, receive)));
    std::printf("\n%d parameters:\n", effect->numParams);
    for (int i = 0; i < effect->numParams; ++i)
        std::printf("  %d  %-8s %-10s %s\n", i, host.text(effGetParamName, i).c_str(),
                    host.text(effGetParamDisplay, i).c_str(), host.text(effGetParamLabel, i).c_str());
    std::printf("\n%d programs:\n", effect->numPrograms);
    for (int p = 0; p < effect->numPrograms; ++p) {
        // Zeroed, so a plug-in that writes nothing leaves an empty name to print.
        char name[256] = {0};
        host.dispatch(effGetProgramNameIndexed, p, 0, name);
        // The program has to be current before its values are printed, since the display texts
        // below carry no program number. The number travels in the value argument here, but in the
        // index argument for effGetProgramNameIndexed above.
        host.dispatch(effSetProgram, 0, p);
        std::printf("  %2d  %-10s", p, name);
        for (int i = 0; i < effect->numParams; ++i)
            std::printf(" %s=%s", host.text(effGetParamName, i).c_str(), host.text(effGetParamDisplay, i).c_str());
        std::printf("\n");
    }
    // The loop leaves the last program selected, so the first one is chosen again before closing.
    host.dispatch(effSetProgram, 0, 0);
    host.close();
    return 0;
}
