// The shared fixture of the host-level tests: the plug-in binary loaded once per program,
// a fresh instance per test.
#pragma once

#include "GuardedBuffer.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class PluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!library)
            library.reset(new PluginLibrary(PluginLibrary::defaultPath()));
    }

    void SetUp() override
    {
        ASSERT_TRUE(library->loaded()) << library->path() << ": " << library->error();
        ASSERT_NE(host.open(*library), nullptr);
        effect = host.effect;
    }

    static unsigned bitsOf(float value)
    {
        unsigned bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }

    static float floatOf(unsigned bits)
    {
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }

    std::vector<unsigned char> chunk(bool singleProgram)
    {
        void* data = nullptr;
        VstIntPtr size = host.dispatch(effGetChunk, singleProgram ? 1 : 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

    // Chunk text from entries: the identifier, each entry with its NUL, then the closing NUL.
    static std::string chunkText(const std::vector<std::string>& entries, const char* identifier = "cVmZ")
    {
        std::string text(identifier, 4);
        for (const std::string& entry : entries) {
            text += entry;
            text.push_back('\0');
        }
        text.push_back('\0');
        return text;
    }

    VstIntPtr setChunk(const std::string& text, bool singleProgram)
    {
        return host.dispatch(effSetChunk, singleProgram ? 1 : 0, static_cast<VstIntPtr>(text.size()),
                             const_cast<char*>(text.data()));
    }

    static std::unique_ptr<PluginLibrary> library;
    TestHost host;
    AEffect* effect = nullptr;
};

// The factory bank as it ships, copied beside the test programs by the build.
std::vector<unsigned char> readFactoryBank();
