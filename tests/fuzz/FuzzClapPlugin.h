// One instance of the CLAP adapter as the CLAP fuzz target drives it: built directly, with a
// host that offers no extensions, and initialised. `plugin` is the plug-in object behind it, so
// that FuzzKeptInstance can put the instance back into its state when new: after init, and once
// deactivated again, the adapter's own members hold nothing from one input to the next (the
// rates, buffers and MIDI list are set again by activate and by each process call, and a
// process leaves no edit queued), so the plug-in object is all there is to put back.
#pragma once

#include "ClapPlugin.h"
#include "FuzzPlugin.h"
#include "MyZumvoce.h"

#include <cstring>

class FuzzClapPlugin {
public:
    FuzzClapPlugin() : host(quietHost()), adapter((FuzzPlugin::setAsideIniFile(), &host), descriptor())
    {
        ZV_FUZZ_CHECK(adapter.init(), "init failed");
        plugin = static_cast<MyZumvoce*>(adapter.pluginObject());
    }
    FuzzClapPlugin(const FuzzClapPlugin&) = delete;
    FuzzClapPlugin& operator=(const FuzzClapPlugin&) = delete;

    clap_host host;
    ClapPlugin adapter;
    MyZumvoce* plugin = nullptr;

private:
    static const clap_plugin_descriptor* descriptor()
    {
        static const char* const features[] = {"audio-effect", nullptr};
        static const clap_plugin_descriptor d = {kClapVersion, kClapPluginId, "MyZumvoce", "", "", "", "", "",
                                                 "",           features};
        return &d;
    }

    static clap_host quietHost()
    {
        clap_host h;
        std::memset(&h, 0, sizeof(h));
        h.clap_version = kClapVersion;
        h.name = "fuzz";
        h.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
        h.request_restart = h.request_process = h.request_callback = [](const clap_host*) {};
        return h;
    }
};
