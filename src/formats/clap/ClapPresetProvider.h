// The factory programs for hosts that index presets: one location inside the plug-in itself,
// one preset per program, whose load key is the program's number (loaded by clap.preset-load).
#pragma once

#include "ClapInterfaces.h"

class ClapPresetProvider {
public:
    static const clap_preset_discovery_factory* factory();

private:
    explicit ClapPresetProvider(const clap_preset_discovery_indexer* indexer);
    bool init();
    bool metadata(std::uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver* receiver);

    clap_preset_discovery_provider record;
    const clap_preset_discovery_indexer* indexer;
};
