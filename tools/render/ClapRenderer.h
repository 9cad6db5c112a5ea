// A CLAP module driven as PluginRenderer drives a VST 2.4 binary: loaded through clap_entry,
// programs as the presets inside the plug-in, parameters by their CLAP ids, MIDI events as CLAP
// MIDI events at the same frames.
#pragma once

#include "ClapHost.h"
#include "PluginRenderer.h"

class ClapRenderer : public PluginRenderer {
public:
    // A path ending in ".clap".
    static bool isClapModule(const std::string& path);

    bool open(const std::string& path, std::string& error) override;
    std::vector<std::string> parameterNames() override;
    std::vector<std::string> programNames() override;
    int findProgram(const std::string& numberOrName) override;
    std::string currentProgramName() override;
    void configure(double sampleRate, int maxBlock) override;
    void selectProgram(int index) override;
    void setParameter(int index, float value) override;
    void resume() override;
    void process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight,
                 int frames) override;
    void suspend() override;

private:
    std::unique_ptr<PluginLibrary> library; // declared first: it outlives the instance
    ClapHost host;
    std::vector<clap_param_info> params;
    std::vector<ClapPreset> presets;
    int program = 0;
    double rate = 44100.0;
    int maxFrames = 0;
    std::vector<float> buffers[4];
    bool running = false;
};
