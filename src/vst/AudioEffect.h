// The plug-in base class: owns the AEffect record the host holds, turns the host's requests
// into virtual calls, and gives every request a harmless default answer.
#pragma once

#include "AEffect.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    // Request entry and the host's other entries into the AEffect record.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }

    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    virtual void setParameter(VstInt32 index, float value) { (void)index, (void)value; }
    virtual float getParameter(VstInt32 index)
    {
        (void)index;
        return 0.0f;
    }
    virtual void setParameterAutomated(VstInt32 index, float value);

    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(VstInt32 index, char* label) { (void)index, label[0] = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { (void)index, text[0] = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { (void)index, text[0] = 0; }
    virtual VstInt32 getChunk(void** data, bool isPreset = false)
    {
        (void)data, (void)isPreset;
        return 0;
    }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false)
    {
        (void)data, (void)byteSize, (void)isPreset;
        return 0;
    }

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() { return audioMaster; }
    float getSampleRate() { return sampleRate; }
    VstInt32 getBlockSize() { return blockSize; }
    AEffEditor* getEditor() { return editor; }
    // The editor becomes the plug-in's own and is deleted with it.
    void setEditor(AEffEditor* newEditor);

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true);
    void programsAreChunks(bool state = true);
    void setFlag(VstInt32 flag, bool state);

    // Host calls.
    virtual VstInt32 getMasterVersion();
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    // Lets the host run its own idle work while the plug-in holds the user-interface thread.
    virtual void masterIdle() { callHost(audioMasterIdle); }

    // Writes the value as the integer digits, a point and fraction digits, at most maxLength
    // characters in all; further digits are dropped, not rounded.
    static void float2string(float value, char* text, VstInt32 maxLength);
    // Copies at most maxLength characters and always ends the text.
    static void copyString(char* destination, const char* source, VstInt32 maxLength);

protected:
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster;
    AEffect cEffect;
};
