// The extended plug-in base class: names, capabilities, pins, events, MIDI program names.
#pragma once

#include "AudioEffect.h"

// The new virtual methods are the answers the dispatcher gives to the host. A plug-in overrides
// those it supports; the other defaults leave the host's buffers unwritten and mostly answer 0 or
// false. The exceptions are the ones to check when deriving: automation is allowed, the version is
// 2400 and the current MIDI program is -1.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void resume() override;

    virtual VstInt32 processEvents(VstEvents* events)
    {
        (void)events;
        return 0;
    }
    // The default allows automation for every index, so a plug-in with a parameter the host must
    // not automate has to override this.
    virtual bool canParameterBeAutomated(VstInt32 index)
    {
        (void)index;
        return true;
    }
    // The dispatcher answers a null text itself, so an override reached through it can read text
    // without a test. False says that no value was taken from the text.
    virtual bool string2parameter(VstInt32 index, char* text)
    {
        (void)index, (void)text;
        return false;
    }
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
    {
        (void)category, (void)index, (void)text;
        return false;
    }
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties)
    {
        (void)index, (void)properties;
        return false;
    }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties)
    {
        (void)index, (void)properties;
        return false;
    }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setBypass(bool onOff)
    {
        (void)onOff;
        return false;
    }
    // An override writes a terminated string into name and answers true. With false, name is still
    // as the host passed it.
    virtual bool getEffectName(char* name)
    {
        (void)name;
        return false;
    }
    virtual bool getVendorString(char* text)
    {
        (void)text;
        return false;
    }
    virtual bool getProductString(char* text)
    {
        (void)text;
        return false;
    }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
    {
        (void)lArg, (void)lArg2, (void)ptrArg, (void)floatArg;
        return 0;
    }
    // 1 means yes. resume compares with exactly that value, so with the default 0 a plug-in that
    // is no synth does not ask for MIDI.
    virtual VstInt32 canDo(char* text)
    {
        (void)text;
        return 0;
    }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual bool getParameterProperties(VstInt32 index, void* properties)
    {
        (void)index, (void)properties;
        return false;
    }
    // 2400 stands for VST 2.4.
    virtual VstInt32 getVstVersion() { return 2400; }
    virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name)
    {
        (void)channel, (void)name;
        return 0;
    }
    // Program numbers start at 0, so a negative number is needed to say that there is no current
    // program. current can be null here, since the dispatcher does not test it for this request.
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current)
    {
        (void)channel, (void)current;
        return -1;
    }
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category)
    {
        (void)channel, (void)category;
        return 0;
    }
    virtual bool hasMidiProgramsChanged(VstInt32 channel)
    {
        (void)channel;
        return false;
    }
    virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName)
    {
        (void)channel, (void)keyName;
        return false;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    // The flag is read anew at each call, so it must be set before resume runs to have an effect
    // there.
    bool isSynth() const { return (cEffect.flags & effFlagsIsSynth) != 0; }
    // Tells the host this plug-in wants MIDI events.
    bool wantEvents(VstInt32 filter = 1);
};
