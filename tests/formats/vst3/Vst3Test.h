// The fixture of the VST 3 host-level tests: the VST 3 module and the VST 2.4 binary loaded once
// per program, so that every answer of the one can be held against the other's.
#pragma once

#include "TestHost.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class Vst3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!module)
            module.reset(new Vst3Module(Vst3Module::defaultPath()));
        if (!vst2)
            vst2.reset(new PluginLibrary(PluginLibrary::defaultPath()));
    }

    void SetUp() override
    {
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_TRUE(vst2->loaded()) << vst2->path() << ": " << vst2->error();
    }

    // A VST 2.4 instance started as hosts start one: open, rate, block size, resume.
    AEffect* openVst2(TestHost& host, float rate = 44100.0f, int maxBlock = 512)
    {
        AEffect* effect = host.open(*vst2);
        if (effect) {
            host.dispatch(effOpen);
            host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            host.dispatch(effSetBlockSize, 0, maxBlock);
            host.dispatch(effMainsChanged, 0, 1);
        }
        return effect;
    }

    static std::vector<unsigned char> vst2Chunk(TestHost& host, bool singleProgram = false)
    {
        void* data = nullptr;
        VstIntPtr size = host.dispatch(effGetChunk, singleProgram ? 1 : 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

    static std::unique_ptr<Vst3Module> module;
    static std::unique_ptr<PluginLibrary> vst2;
};

// A hummed vowel gliding in pitch, with a little noise: something for the detector to follow.
std::vector<float> voice(int frames, double rate = 44100.0, unsigned seed = 1);
