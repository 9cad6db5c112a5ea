// The plug-in: the framework with its identity, its chunk format and its factory bank.
#pragma once

#include "SynthCore.h"

#include <memory>

class MoZumvoce;

constexpr int kChunkSize = 3204;        // what getChunk reports for the bank form
constexpr int kProgramChunkSize = 1188; // ... and for one program

class MyZumvoce : public SynthCore {
public:
    explicit MyZumvoce(audioMasterCallback audioMaster);
    ~MyZumvoce() override;

    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    void menuChanged(int index, VSTGUI::CControl* control) override;
    void textChanged(int index, VSTGUI::CControl* control) override;
    void buttonChanged(int index, VSTGUI::CControl* control) override;

private:
    void loadFactoryBank();
    void readFactoryBank(); // from the resource, through setChunk

    std::unique_ptr<MoZumvoce> module;

    char chunk[kChunkSize];
};
