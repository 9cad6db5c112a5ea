#include "PluginRenderer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool PluginRenderer::open(const std::string& path, std::string& error)
{
    library.reset(new PluginLibrary(path));
    if (!library->loaded()) {
        error = "cannot load the plug-in " + path + ": " + library->error();
        return false;
    }
    if (library->entry() == nullptr) {
        error = "the plug-in " + path + " has no VSTPluginMain";
        return false;
    }
    AEffect* effect = host.open(*library);
    if (effect == nullptr) {
        error = "the plug-in " + path + " gave no instance";
        return false;
    }
    if (effect->magic != kEffectMagic || effect->dispatcher == nullptr) {
        error = "the plug-in " + path + " gave no VST 2.4 effect record";
        host.effect = nullptr; // not ours to call into
        return false;
    }
    if (effect->processReplacing == nullptr || (effect->flags & effFlagsCanReplacing) == 0 || effect->numOutputs < 1) {
        error = "the plug-in " + path + " cannot process audio in replacing mode";
        host.close();
        return false;
    }
    host.dispatch(effOpen);
    return true;
}

std::vector<std::string> PluginRenderer::parameterNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < host.effect->numParams; ++i)
        names.push_back(host.text(effGetParamName, i));
    return names;
}

std::vector<std::string> PluginRenderer::programNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < host.effect->numPrograms; ++i)
        names.push_back(host.text(effGetProgramNameIndexed, i));
    return names;
}

int PluginRenderer::findParameter(const std::string& name)
{
    std::vector<std::string> names = parameterNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameText(names[i], name))
            return static_cast<int>(i);
    return -1;
}

int PluginRenderer::findProgram(const std::string& numberOrName)
{
    bool number = !numberOrName.empty() && numberOrName.size() <= 6
                  && std::all_of(numberOrName.begin(), numberOrName.end(),
                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    if (number) {
        int index = std::stoi(numberOrName);
        return index < host.effect->numPrograms ? index : -1;
    }
    std::vector<std::string> names = programNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameText(names[i], numberOrName))
            return static_cast<int>(i);
    return -1;
}

std::string PluginRenderer::currentProgramName()
{
    return host.text(effGetProgramName);
}

void PluginRenderer::configure(double sampleRate, int maxBlock)
{
    host.sampleRateAnswer = static_cast<float>(sampleRate);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    host.dispatch(effSetBlockSize, 0, maxBlock);
    // At least two of each: the file's two channels go in and two come out.
    std::size_t ins = static_cast<std::size_t>(std::max(2, static_cast<int>(host.effect->numInputs)));
    std::size_t outs = static_cast<std::size_t>(std::max(2, static_cast<int>(host.effect->numOutputs)));
    inputBuffers.assign(ins, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
    outputBuffers.assign(outs, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
    inputs.clear();
    outputs.clear();
    for (std::vector<float>& buffer : inputBuffers)
        inputs.push_back(buffer.data());
    for (std::vector<float>& buffer : outputBuffers)
        outputs.push_back(buffer.data());
}

void PluginRenderer::selectProgram(int index)
{
    host.dispatch(effBeginSetProgram);
    host.dispatch(effSetProgram, 0, index);
    host.dispatch(effEndSetProgram);
}

void PluginRenderer::setParameter(int index, float value)
{
    host.setParameter(index, value);
}

void PluginRenderer::resume()
{
    host.dispatch(effMainsChanged, 0, 1);
    host.dispatch(effStartProcess);
    running = true;
}

void PluginRenderer::process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight,
                             int frames)
{
    if (events != nullptr)
        host.dispatch(effProcessEvents, 0, 0, events);
    std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    std::memcpy(inputs[0], left, bytes);
    std::memcpy(inputs[1], right, bytes);
    // Output buffers start silent, so a plug-in that leaves one alone gives silence, not the last block.
    for (float* output : outputs)
        std::memset(output, 0, bytes);
    host.process(inputs.data(), outputs.data(), frames);
    std::memcpy(outLeft, outputs[0], bytes);
    // A mono plug-in's one output goes to both sides.
    std::memcpy(outRight, host.effect->numOutputs >= 2 ? outputs[1] : outputs[0], bytes);
}

void PluginRenderer::suspend()
{
    if (!running)
        return;
    host.dispatch(effStopProcess);
    host.dispatch(effMainsChanged, 0, 0);
    running = false;
}
