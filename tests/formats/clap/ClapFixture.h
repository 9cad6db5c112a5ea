// The shared fixture of the CLAP tests: the CLAP module and the VST 2.4 binary loaded once per
// program, a fresh instance of each per test, so that every CLAP answer can be held against
// what the VST 2.4 binary says for the same calls.
#pragma once

#include "ClapHost.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class ClapFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Every call the plug-in gets is checked against the thread it comes on.
#if defined(_WIN32)
        _putenv("ZV_CLAP_THREAD_CHECKS=1");
#else
        setenv("ZV_CLAP_THREAD_CHECKS", "1", 1);
#endif
        if (!clapLibrary)
            clapLibrary.reset(new PluginLibrary(ClapHost::defaultPath()));
        if (!vstLibrary)
            vstLibrary.reset(new PluginLibrary(PluginLibrary::defaultPath()));
    }

    void SetUp() override
    {
        ASSERT_TRUE(clapLibrary->loaded()) << clapLibrary->path() << ": " << clapLibrary->error();
        ASSERT_TRUE(vstLibrary->loaded()) << vstLibrary->path() << ": " << vstLibrary->error();
        plugin = clap.open(*clapLibrary);
        ASSERT_NE(plugin, nullptr);
        ASSERT_NE(vst.open(*vstLibrary), nullptr);
        params = clap.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
        ASSERT_NE(params, nullptr);
    }

    // The VST 2.4 display of a parameter: its text and its label, as a host shows them.
    std::string vstDisplay(int index)
    {
        std::string text = vst.text(effGetParamDisplay, index);
        std::string label = vst.text(effGetParamLabel, index);
        return label.empty() ? text : text + " " + label;
    }

    std::vector<unsigned char> vstBank()
    {
        void* data = nullptr;
        VstIntPtr size = vst.dispatch(effGetChunk, 0, 0, &data);
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        return size > 0 && bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
    }

    double clapValue(clap_id id)
    {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, id, &value));
        return value;
    }

    static std::unique_ptr<PluginLibrary> clapLibrary;
    static std::unique_ptr<PluginLibrary> vstLibrary;
    ClapHost clap;
    TestHost vst;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
};
