/*
 * Drives one plug-in through either of two paths, VST 2 through host or VST 3 through vst3. open()
 * picks the path from the file name, and the other methods branch on whether vst3 is set.
 * Parameter and program indexes come from the name lookups and are passed back to setParameter()
 * and selectProgram(). configure() must run before process(), because it allocates the buffers
 * that audio is copied through. resume() and suspend() bracket the processing and share the
 * running flag.
 */
#include "PluginRenderer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Compares byte by byte, so names of different byte length never match. The casts to unsigned char
// matter: std::tolower is undefined for negative values, which bytes above 127 would give where
// char is signed.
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
    // The suffix match is case-sensitive and needs at least one character before ".vst3"; any
    // other path is loaded as a VST 2 library.
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".vst3") == 0)
        return openVst3(path, error);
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
    // Sent only after the record has passed the checks above, since dispatch relies on a valid
    // dispatcher.
    host.dispatch(effOpen);
    return true;
}

bool PluginRenderer::openVst3(const std::string& path, std::string& error)
{
    using namespace vst3;
    vst3Module.reset(new Vst3Module(Vst3Module::moduleOf(path)));
    if (!vst3Module->loaded()) {
        error = "cannot load the VST 3 plug-in " + vst3Module->error();
        return false;
    }
    vst3.reset(new Vst3Instance(*vst3Module));
    if (!vst3->ok()) {
        error = "the VST 3 plug-in " + path + " gave no audio effect instance";
        // The other methods take the VST 3 path whenever vst3 is set, so a failed instance must
        // not stay there.
        vst3.reset();
        return false;
    }
    // The parameters a user names: every visible one but the program and bypass switches.
    for (int32 i = 0; i < vst3->controller->getParameterCount(); ++i) {
        ParameterInfo info;
        if (vst3->controller->getParameterInfo(i, info) != kResultOk || (info.flags & ParameterInfo::kIsHidden))
            continue;
        if (info.flags & ParameterInfo::kIsProgramChange) {
            vst3ProgramParam = info.id;
            // stepCount is the number of steps between values, one less than the number of values:
            // 127 steps mean 128 programs.
            vst3Programs = info.stepCount + 1;
        } else if (!(info.flags & ParameterInfo::kIsBypass)) {
            // IDs and names are added in pairs, so an index found in vst3Names is valid in
            // vst3Params. It can differ from the controller's own index, because skipped
            // parameters leave no gap.
            vst3Params.push_back(info.id);
            vst3Names.push_back(toUtf8(info.title));
        }
    }
    return true;
}

std::vector<std::string> PluginRenderer::parameterNames()
{
    if (vst3)
        return vst3Names;
    std::vector<std::string> names;
    for (int i = 0; i < host.effect->numParams; ++i)
        names.push_back(host.text(effGetParamName, i));
    return names;
}

std::vector<std::string> PluginRenderer::programNames()
{
    std::vector<std::string> names;
    if (vst3) {
        vst3::ProgramListInfo list;
        // Only the first program list is read. The loop also stops at vst3Programs, so a program
        // found by name is within the range selectProgram() divides by.
        if (vst3->unitInfo && vst3->unitInfo->getProgramListCount() > 0
            && vst3->unitInfo->getProgramListInfo(0, list) == vst3::kResultOk)
            for (vst3::int32 p = 0; p < list.programCount && p < vst3Programs; ++p) {
                vst3::String128 name = {};
                vst3->unitInfo->getProgramName(list.id, p, name);
                names.push_back(toUtf8(name));
            }
        return names;
    }
    for (int i = 0; i < host.effect->numPrograms; ++i)
        names.push_back(host.text(effGetProgramNameIndexed, i));
    return names;
}

int PluginRenderer::findParameter(const std::string& name)
{
    // The first match wins when several parameters share a name.
    std::vector<std::string> names = parameterNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameText(names[i], name))
            return static_cast<int>(i);
    return -1;
}

int PluginRenderer::findProgram(const std::string& numberOrName)
{
    // At most six digits count as a number, which keeps std::stoi within int; longer digit strings
    // are looked up as names.
    bool number = !numberOrName.empty() && numberOrName.size() <= 6
                  && std::all_of(numberOrName.begin(), numberOrName.end(),
                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    // Numbers count from zero and never fall back to names: with 8 programs, "7" gives 7 and "8"
    // gives -1, even if a program is called "8".
    if (number) {
        int index = std::stoi(numberOrName);
        return index < (vst3 ? vst3Programs : host.effect->numPrograms) ? index : -1;
    }
    std::vector<std::string> names = programNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameText(names[i], numberOrName))
            return static_cast<int>(i);
    return -1;
}

std::string PluginRenderer::currentProgramName()
{
    // The text is the plug-in's own wording for the parameter's current value, so it follows
    // selectProgram() without a stored index.
    if (vst3)
        return vst3->paramText(vst3ProgramParam, vst3->controller->getParamNormalized(vst3ProgramParam));
    return host.text(effGetProgramName);
}

void PluginRenderer::configure(double sampleRate, int maxBlock)
{
    if (vst3) {
        vst3Rate = sampleRate;
        vst3MaxBlock = maxBlock;
        // The pointers below refer to these vectors' storage, so both must be rebuilt together.
        // process() copies its frames in without a bounds check, so no block may exceed maxBlock.
        inputBuffers.assign(2, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
        outputBuffers.assign(2, std::vector<float>(static_cast<std::size_t>(maxBlock), 0.0f));
        inputs = {inputBuffers[0].data(), inputBuffers[1].data()};
        outputs = {outputBuffers[0].data(), outputBuffers[1].data()};
        return;
    }
    host.sampleRateAnswer = static_cast<float>(sampleRate);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    host.dispatch(effSetBlockSize, 0, maxBlock);
    // At least two of each: the file's two channels go in and two come out.
    std::size_t ins = static_cast<std::size_t>(std::max(2, static_cast<int>(host.effect->numInputs)));
    std::size_t outs = static_cast<std::size_t>(std::max(2, static_cast<int>(host.effect->numOutputs)));
    // process() writes only the first two inputs; further ones, such as a side chain, keep the
    // zeros set here.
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
    if (vst3) {
        // Programs spread evenly over 0..1: index 3 of 5 gives 3 / 4 = 0.75. A single program has
        // no steps to divide by and uses 0.
        double value = vst3Programs > 1 ? static_cast<double>(index) / (vst3Programs - 1) : 0.0;
        vst3->controller->setParamNormalized(vst3ProgramParam, value);
        return;
    }
    host.dispatch(effBeginSetProgram);
    host.dispatch(effSetProgram, 0, index);
    host.dispatch(effEndSetProgram);
}

void PluginRenderer::setParameter(int index, float value)
{
    if (vst3) {
        // As a VST 3 host does: the controller is told at once, the processor with the next block.
        vst3::ParamID id = vst3Params[static_cast<std::size_t>(index)];
        vst3->controller->setParamNormalized(id, value);
        vst3Pending.add(id, 0, value);
        return;
    }
    host.setParameter(index, value);
}

void PluginRenderer::resume()
{
    if (vst3) {
        // running takes the result of start(), so after a failed start suspend() does nothing.
        running = vst3->start(vst3Rate, vst3MaxBlock);
        return;
    }
    // The plug-in is switched on before processing is announced; suspend() undoes the two in
    // reverse order.
    host.dispatch(effMainsChanged, 0, 1);
    host.dispatch(effStartProcess);
    running = true;
}

void PluginRenderer::process(VstEvents* events, const float* left, const float* right, float* outLeft, float* outRight,
                             int frames)
{
    if (vst3) {
        // Control changes become the parameters the module maps them to, at their offsets.
        ParamChanges changes;
        // Swapping with a fresh object empties vst3Pending, so each parameter change goes out with
        // one block only.
        changes.queues.swap(vst3Pending.queues);
        for (int i = 0; events != nullptr && i < events->numEvents; ++i) {
            const VstEvent* event = events->events[i];
            if (event->type != kVstMidiType)
                continue;
            const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
            const unsigned char* data = reinterpret_cast<const unsigned char*>(midi->midiData);
            vst3::ParamID id = 0;
            // The high four bits select control changes and the low four give the channel. Bytes
            // B0 07 7F ask for the parameter mapped to controller 7 on channel 0 and set it to 127
            // / 127 = 1.0. A controller without a mapping is dropped.
            if ((data[0] & 0xF0) == 0xB0 && vst3->midiMapping
                && vst3->midiMapping->getMidiControllerAssignment(0, static_cast<vst3::int16>(data[0] & 0x0F),
                                                                  static_cast<vst3::CtrlNumber>(data[1] & 0x7F), id)
                       == vst3::kResultTrue)
                changes.add(id, midi->deltaFrames, (data[2] & 0x7F) / 127.0);
        }
        std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
        std::memcpy(inputs[0], left, bytes);
        std::memcpy(inputs[1], right, bytes);
        vst3->process(inputs.data(), outputs.data(), frames, &changes);
        std::memcpy(outLeft, outputs[0], bytes);
        std::memcpy(outRight, outputs[1], bytes);
        return;
    }
    // Events go first because their deltaFrames count from the start of the block processed next.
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
    // Makes a repeated call, or one without a resume(), harmless.
    if (!running)
        return;
    if (vst3) {
        // The instance is gone after this, so unlike the VST 2 path it cannot be resumed.
        vst3.reset(); // processing stops and the instance goes, as a host closes a plug-in
        running = false;
        return;
    }
    host.dispatch(effStopProcess);
    host.dispatch(effMainsChanged, 0, 0);
    running = false;
}
