// One plug-in instance driven as an offline host drives it: load through VSTPluginMain, look up
// parameters and programs by name, then configure, resume and process block by block. A path
// ending in .vst3 (a VST 3 bundle or module) is driven as a VST 3 host drives it: parameters
// by their IDs, programs through the program-change parameter, control changes as the
// parameters the module's MIDI mapping names. ClapRenderer drives a CLAP module the same way.
#pragma once

#include "TestHost.h"
#include "Vst3Host.h"

#include <memory>
#include <string>
#include <vector>

class PluginRenderer {
public:
    PluginRenderer() = default;
    virtual ~PluginRenderer() = default;
    PluginRenderer(const PluginRenderer&) = delete;
    PluginRenderer& operator=(const PluginRenderer&) = delete;

    // Loads the binary and opens an instance that can process in place of another; false with
    // the reason otherwise.
    virtual bool open(const std::string& path, std::string& error);

    virtual std::vector<std::string> parameterNames();
    virtual std::vector<std::string> programNames();
    virtual int findParameter(const std::string& name);       // case ignored; -1 when there is none
    virtual int findProgram(const std::string& numberOrName); // a number in range or a name; -1 otherwise
    virtual std::string currentProgramName();

    // Sample rate and the largest block, told while suspended.
    virtual void configure(double sampleRate, int maxBlock);
    virtual void selectProgram(int index);
    virtual void setParameter(int index, float value);
    virtual void resume();
    // Sends the events (if any), then processes one block of at most maxBlock frames with
    // separate input and output buffers.
    virtual void process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight,
                         int frames);
    virtual void suspend();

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
