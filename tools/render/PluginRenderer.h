// One plug-in instance driven as an offline host drives it: load through VSTPluginMain, look up
// parameters and programs by name, then configure, resume and process block by block. A path
// ending in .vst3 (a VST 3 bundle or module) is driven as a VST 3 host drives it: parameters
// by their IDs, programs through the program-change parameter, control changes as the
// parameters the module's MIDI mapping names.
#pragma once

#include "TestHost.h"
#include "Vst3Host.h"

#include <memory>
#include <string>
#include <vector>

class PluginRenderer {
public:
    PluginRenderer() = default;
    PluginRenderer(const PluginRenderer&) = delete;
    PluginRenderer& operator=(const PluginRenderer&) = delete;

    // Loads the binary and opens an instance that can process in place of another; false with
    // the reason otherwise.
    bool open(const std::string& path, std::string& error);

    std::vector<std::string> parameterNames();
    std::vector<std::string> programNames();
    int findParameter(const std::string& name);       // case ignored; -1 when there is none
    int findProgram(const std::string& numberOrName); // a number in range or a name; -1 otherwise
    std::string currentProgramName();

    // Sample rate and the largest block, told while suspended.
    void configure(double sampleRate, int maxBlock);
    void selectProgram(int index);
    void setParameter(int index, float value);
    void resume();
    // Sends the events (if any), then processes one block of at most maxBlock frames with
    // separate input and output buffers.
    void process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight, int frames);
    void suspend();

private:
    bool openVst3(const std::string& path, std::string& error);

    std::unique_ptr<PluginLibrary> library; // declared first: it outlives the instance
    std::unique_ptr<Vst3Module> vst3Module; // ... and so does this one
    std::unique_ptr<Vst3Instance> vst3;
    std::vector<vst3::ParamID> vst3Params; // the listed parameters, by index
    std::vector<std::string> vst3Names;
    vst3::ParamID vst3ProgramParam = 0;
    int vst3Programs = 0;
    ParamChanges vst3Pending; // changes for the next block, at offset 0
    double vst3Rate = 44100.0;
    int vst3MaxBlock = 512;
    TestHost host;
    std::vector<std::vector<float>> inputBuffers;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    bool running = false;
};
