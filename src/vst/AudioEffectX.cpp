/*
 * Translates the host's numbered requests into calls of the virtual methods of the extended base
 * class. The dispatcher picks a method by opcode, casts index, value, ptr and opt to the types it
 * takes, and turns a bool answer into the 1 or 0 the host gets back. Opcodes without a case go on
 * to AudioEffect::dispatcher. In the other direction, resume asks the host for MIDI through
 * wantEvents.
 */
#include "AudioEffectX.h"
#include "AEffEditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{}

void AudioEffectX::resume()
{
    // Only synthesizers and plug-ins that take single MIDI events ask the host for MIDI.
    static char question[] = "receiveVstMidiEvent";
    // The answer of canDo must be exactly 1; 0 or a negative number from a plug-in that is no
    // synth leaves the host unasked. An override of resume replaces this request, so it has to
    // call this method or wantEvents itself to keep it.
    if (isSynth() || canDo(question) == 1)
        wantEvents();
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    // Any nonzero answer from the host counts as consent. resume does not look at the result.
    return callHost(audioMasterWantMidi, 0, filter) != 0;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Most cases that hand over a buffer or structure answer 0 for a null ptr without calling the
    // method. effVendorSpecific and effGetCurrentMidiProgram pass ptr on as it came, so their
    // overrides must test it themselves.
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return ptr ? (string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0) : 0;
    case effGetProgramNameIndexed:
        // The category travels in value and the program in index, so the two arrive here in the
        // opposite order to the method's parameters.
        return ptr ? (getProgramNameIndexed(static_cast<VstInt32>(value), index, static_cast<char*>(ptr)) ? 1 : 0) : 0;
    case effGetInputProperties:
        return ptr ? (getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetOutputProperties:
        return ptr ? (getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr ? (getEffectName(static_cast<char*>(ptr)) ? 1 : 0) : 0;
    case effGetVendorString:
        return ptr ? (getVendorString(static_cast<char*>(ptr)) ? 1 : 0) : 0;
    case effGetProductString:
        return ptr ? (getProductString(static_cast<char*>(ptr)) ? 1 : 0) : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // The number is passed on as it is, not reduced to 1 or 0, so a negative answer stays
        // distinct from 0.
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return ptr ? (getParameterProperties(index, ptr) ? 1 : 0) : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
        // The third key argument comes in the float opt and is cut to an integer, 2.0f becoming 2.
        // Without an editor the answer is 0.
        return editor ? (editor->onKeyDown(index, static_cast<VstInt32>(value), static_cast<VstInt32>(opt)) ? 1 : 0)
                      : 0;
    case effEditKeyUp:
        return editor ? (editor->onKeyUp(index, static_cast<VstInt32>(value), static_cast<VstInt32>(opt)) ? 1 : 0) : 0;
    case effSetEditKnobMode:
        return editor ? (editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0) : 0;
    case effGetMidiProgramName:
        return ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram:
        return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr ? (getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0) : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
