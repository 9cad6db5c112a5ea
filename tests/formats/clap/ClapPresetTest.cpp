// The factory programs through preset discovery and preset load, held against the programs the
// VST 2.4 binary offers.
#include "ClapFixture.h"

namespace {

// An indexer and a metadata receiver that keep what the provider declares.
struct Catalogue {
    // Plain copies of the structs: the strings they point to remain the provider's, so they are
    // read before it is destroyed.
    std::vector<clap_preset_discovery_location> locations;
    struct Preset {
        // Kept as strings of their own, so they do not depend on the provider's text after a
        // callback returns.
        std::string name, key, pluginAbi, pluginId;
        std::uint32_t flags = 0;
    };
    std::vector<Preset> presets;
    // Both structs hold a pointer back to this object, so a Catalogue must stay where it was
    // built. The callbacks of a copy would still fill the first one.
    clap_preset_discovery_indexer indexer;
    clap_preset_discovery_metadata_receiver receiver;

    Catalogue()
    {
        std::memset(&indexer, 0, sizeof(indexer));
        indexer.clap_version = kClapVersion;
        indexer.name = "ClapHost";
        indexer.indexer_data = this;
        // A lambda without captures converts to the plain function pointer CLAP wants. Those that
        // store something find their Catalogue through the data pointer in the struct they are
        // handed.
        indexer.declare_filetype = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) {
            return true;
        };
        indexer.declare_location = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l) {
            static_cast<Catalogue*>(i->indexer_data)->locations.push_back(*l);
            return true;
        };
        indexer.declare_soundpack = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) {
            return true;
        };
        indexer.get_extension = [](const clap_preset_discovery_indexer*, const char*) -> const void* {
            return nullptr;
        };

        std::memset(&receiver, 0, sizeof(receiver));
        receiver.receiver_data = this;
        receiver.on_error = [](const clap_preset_discovery_metadata_receiver*, std::int32_t, const char*) {};
        // Opens a new entry. The plug-in id and flags callbacks write to the last entry, so they
        // are valid only after this has been called. A null name or key is stored as an empty
        // string.
        receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name,
                                   const char* key) {
            of(r)->presets.push_back({name ? name : "", key ? key : "", "", "", 0});
            return true;
        };
        receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver* r,
                                    const clap_universal_plugin_id* id) {
            of(r)->presets.back().pluginAbi = id->abi;
            of(r)->presets.back().pluginId = id->id;
        };
        receiver.set_flags = [](const clap_preset_discovery_metadata_receiver* r, std::uint32_t flags) {
            of(r)->presets.back().flags = flags;
        };
    }

    static Catalogue* of(const clap_preset_discovery_metadata_receiver* r)
    {
        return static_cast<Catalogue*>(r->receiver_data);
    }
};

} // namespace

using ClapPresets = ClapFixture;

TEST_F(ClapPresets, DiscoveryListsTheFactoryProgramsInsideThePlugin)
{
    const clap_plugin_entry* entry = ClapHost::entryOf(*clapLibrary);
    ASSERT_NE(entry, nullptr);
    // The factory has to be found under both its final and its draft id, and each one must pass
    // the same checks.
    for (const char* factoryId : {"clap.preset-discovery-factory/2", "clap.preset-discovery-factory/draft-2"}) {
        const clap_preset_discovery_factory* factory =
            static_cast<const clap_preset_discovery_factory*>(entry->get_factory(factoryId));
        ASSERT_NE(factory, nullptr) << factoryId;
        ASSERT_EQ(factory->count(factory), 1u);
        const clap_preset_discovery_provider_descriptor* d = factory->get_descriptor(factory, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);

        // A new one for each factory id, so the counts below start from nothing. It is declared
        // before the provider is created, because the provider is given a pointer to its indexer.
        Catalogue catalogue;
        EXPECT_EQ(factory->create(factory, &catalogue.indexer, "no.such.provider"), nullptr);
        const clap_preset_discovery_provider* provider = factory->create(factory, &catalogue.indexer, d->id);
        ASSERT_NE(provider, nullptr);
        // The location is declared during init, so the list can be checked only after it.
        ASSERT_TRUE(provider->init(provider));
        ASSERT_EQ(catalogue.locations.size(), 1u);
        const clap_preset_discovery_location& location = catalogue.locations[0];
        EXPECT_EQ(location.kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        // Presets inside the plug-in have no path, so the location is null and the kind alone says
        // where they are.
        EXPECT_EQ(location.location, nullptr);
        EXPECT_TRUE(location.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);

        // The provider declared no file location and must refuse this one. A preset declared
        // during this call would also upset the count checked below.
        EXPECT_FALSE(
            provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "x.fxp", &catalogue.receiver));
        ASSERT_TRUE(provider->get_metadata(provider, location.kind, location.location, &catalogue.receiver));
        ASSERT_EQ(catalogue.presets.size(), static_cast<std::size_t>(vst.effect->numPrograms));
        for (std::size_t p = 0; p < catalogue.presets.size(); ++p) {
            const Catalogue::Preset& preset = catalogue.presets[p];
            EXPECT_EQ(preset.name, vst.text(effGetProgramNameIndexed, static_cast<VstInt32>(p)));
            // The key is the program's index in decimal: the third program has key "2", the form
            // from_location takes in the loading test.
            EXPECT_EQ(preset.key, std::to_string(p));
            EXPECT_EQ(preset.pluginAbi, "clap");
            EXPECT_EQ(preset.pluginId, plugin->desc->id);
            EXPECT_TRUE(preset.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        }
        // Comes last, after the final use of the provider and of the location it declared.
        provider->destroy(provider);
    }
}

TEST_F(ClapPresets, LoadingAPresetIsTheVstProgramChange)
{
    const clap_plugin_preset_load* load = clap.extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // The older id must lead to the same struct, so both kinds of host get the same behaviour.
    EXPECT_EQ(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD_COMPAT), load);
    // Taken just before loading, as rescans may have been counted already; only an increase shows
    // that this load told the host of new values.
    int rescans = clap.rescans.load();
    ASSERT_TRUE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "2"));
    EXPECT_GT(clap.rescans.load(), rescans);
    // Both sides change to index 2, after which every parameter has to agree. The VST value is
    // scaled by the maximum, so 0.5 on a range of 4 would read as 2 in CLAP.
    vst.dispatch(effSetProgram, 0, 2);
    for (VstInt32 i = 0; i < 7; ++i) {
        clap_param_info info;
        ASSERT_TRUE(params->get_info(plugin, static_cast<std::uint32_t>(i), &info));
        EXPECT_DOUBLE_EQ(clapValue(info.id), vst.getParameter(i) * info.max_value) << info.name;
    }
    // A program's edits stay with it, as in VST 2.4: the state is still the same bank.
    std::vector<unsigned char> saved;
    // The saved CLAP state must equal the VST bank chunk byte for byte, not merely restore the
    // same values.
    ASSERT_TRUE(clap.save(&saved));
    EXPECT_EQ(saved, vstBank());

    // A key must be a whole decimal index in range. "2x" starts with a valid number, so it shows
    // that trailing characters are refused too.
    for (const char* key : {"16", "-1", "x", "", "2x"})
        EXPECT_FALSE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key)) << key;
    EXPECT_FALSE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
    // The key is valid here, so only the file location can be the reason for refusal.
    EXPECT_FALSE(load->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "2", "2"));
}
