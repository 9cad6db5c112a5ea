// The module as a CLAP host finds it: the entry and its factory, the descriptor, the extensions,
// ports, latency, parameters and their texts, each held against the VST 2.4 binary.
#include "ClapFixture.h"

#include <cmath>
#include <cstring>
#include <set>

using ClapModule = ClapFixture;

TEST_F(ClapModule, EntryGivesOneFactoryWithOneDescriptor)
{
    const clap_plugin_entry* entry = ClapHost::entryOf(*clapLibrary);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_GE(entry->clap_version.minor, 2u);
    // An unknown factory id must be answered with null, not with the plug-in factory.
    EXPECT_EQ(entry->get_factory("no.such.factory"), nullptr);

    const clap_plugin_factory* factory = ClapHost::factoryOf(*clapLibrary);
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "com.velmor.myzumvoce");
    EXPECT_EQ(std::string(d->name), vst.text(effGetEffectName));
    EXPECT_EQ(std::string(d->vendor), vst.text(effGetVendorString));
    EXPECT_STREQ(d->version, ZV_VERSION);
    std::set<std::string> features;
    // The feature list has no count; a null pointer ends it.
    for (const char* const* f = d->features; *f; ++f)
        features.insert(*f);
    // Comparing sets ignores the order of the features, but a missing or additional one fails.
    EXPECT_EQ(features, (std::set<std::string>{"audio-effect", "stereo"}));
    // Compares addresses: the instance must point at the very descriptor the factory hands out.
    EXPECT_EQ(plugin->desc, d);

    // Another id, or no host, makes nothing.
    EXPECT_EQ(factory->create_plugin(factory, &clap.host, "com.velmor.other"), nullptr);
    // The id is a valid one here, so the missing host is the only reason for refusal.
    EXPECT_EQ(factory->create_plugin(factory, nullptr, d->id), nullptr);
    entry->deinit();
}

TEST_F(ClapModule, OffersTheExtensionsHostsExpect)
{
    for (const char* id : {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY,
                           CLAP_EXT_GUI, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_PRESET_LOAD})
        EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
    EXPECT_EQ(plugin->get_extension(plugin, "clap.no-such-extension"), nullptr);
    EXPECT_EQ(plugin->get_extension(plugin, nullptr), nullptr);
}

TEST_F(ClapModule, OneStereoPairInPlaceAndOneMidiInput)
{
    const clap_plugin_audio_ports* audio = clap.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // Index 0 keeps the input port and index 1 the output port, so that their ids can be compared
    // after the loop.
    clap_audio_port_info ports[2];
    for (bool isInput : {true, false}) {
        ASSERT_EQ(audio->count(plugin, isInput), 1u);
        clap_audio_port_info& info = ports[isInput ? 0 : 1];
        ASSERT_TRUE(audio->get(plugin, 0, isInput, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        // Tested for equality, not as a bit: any further port flag would fail.
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
        // With a count of 1, index 1 is the first one out of range.
        EXPECT_FALSE(audio->get(plugin, 1, isInput, &info));
    }
    // Each port names the other as its in-place partner.
    EXPECT_EQ(ports[0].in_place_pair, ports[1].id);
    EXPECT_EQ(ports[1].in_place_pair, ports[0].id);
    EXPECT_EQ(static_cast<VstInt32>(2), vst.effect->numInputs);
    EXPECT_EQ(static_cast<VstInt32>(2), vst.effect->numOutputs);

    const clap_plugin_note_ports* notes = clap.extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->count(plugin, true), 1u);
    EXPECT_EQ(notes->count(plugin, false), 0u);
    clap_note_port_info note;
    ASSERT_TRUE(notes->get(plugin, 0, true, &note));
    // The supported dialects are a bit mask that may hold others beside MIDI, while the preferred
    // one is a single value.
    EXPECT_TRUE(note.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(note.preferred_dialect, CLAP_NOTE_DIALECT_MIDI);
    EXPECT_FALSE(notes->get(plugin, 0, false, &note));
}

TEST_F(ClapModule, LatencyIsTheVstInitialDelay)
{
    const clap_plugin_latency* latency = clap.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    // The latency is asked for while the plug-in is active, the state in which CLAP hosts may
    // query it. The 125 samples are about 2.6 ms at 48000 Hz.
    ASSERT_TRUE(clap.activate(48000.0, 512));
    EXPECT_EQ(latency->get(plugin), 125u);
    EXPECT_EQ(static_cast<VstInt32>(latency->get(plugin)), vst.effect->initialDelay);
}

TEST_F(ClapModule, ParametersKeepNamesRangesStepsAndDefaults)
{
    // The CLAP side of each parameter, on its own scale. The minimum is 0 for all seven, so it has
    // no field.
    struct Expected {
        const char* name;
        double max;
        bool stepped;
        double defaultValue;
    };
    const Expected expected[7] = {{"Vol", 1, false, 0.5},   {"Bal", 1, false, 0.5},  {"Mod", 4, true, 4},
                                  {"BndRng", 12, true, 12}, {"Sens", 1, false, 0.5}, {"Color", 1, false, 0.5},
                                  {"Mix", 1, false, 0.5}};
    ASSERT_EQ(params->count(plugin), static_cast<std::uint32_t>(vst.effect->numParams));
    // Collects the ids to show they are distinct: a duplicate would leave fewer than seven in the
    // set.
    std::set<clap_id> ids;
    for (std::uint32_t i = 0; i < 7; ++i) {
        clap_param_info info;
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        ids.insert(info.id);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_EQ(std::string(info.name), vst.text(effGetParamName, static_cast<VstInt32>(i)));
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, expected[i].max) << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped) << info.name;
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ(vst.dispatch(effCanBeAutomated, static_cast<VstInt32>(i)), 1);
        EXPECT_EQ(info.default_value, expected[i].defaultValue) << info.name;
        // The current value is the VST 2.4 binary's, on the CLAP scale.
        double value = clapValue(info.id);
        // VST values run from 0 to 1, CLAP values from 0 to the maximum. Mod at its default is 1.0
        // in VST and 1.0 * 4 = 4 in CLAP; where the maximum is 1 both are the same.
        EXPECT_DOUBLE_EQ(value, vst.getParameter(static_cast<VstInt32>(i)) * expected[i].max) << info.name;
    }
    EXPECT_EQ(ids.size(), 7u);
    clap_param_info info;
    // Here 7 is an index past the end, while in get_value below it is an id that no parameter has.
    EXPECT_FALSE(params->get_info(plugin, 7, &info));
    double value;
    EXPECT_FALSE(params->get_value(plugin, 7, &value));
}

// Every text the VST 2.4 binary displays for a value, CLAP gives for the same value, and reads back.
TEST_F(ClapModule, ValueTextsAreTheVstDisplayTexts)
{
    // Both ends of the range, values close to them, and fractions such as 1/3 that have no exact
    // decimal form and so put the rounding of the texts to the test.
    const float values[] = {0.0f, 0.001f, 0.1f, 0.25f, 0.3f, 1.0f / 3.0f, 0.5f, 0.77f, 0.999f, 1.0f};
    for (VstInt32 index = 0; index < 7; ++index) {
        clap_param_info info;
        ASSERT_TRUE(params->get_info(plugin, static_cast<std::uint32_t>(index), &info));
        for (float v : values) {
            vst.setParameter(index, v);
            std::string shown = vstDisplay(index);
            // The same change through CLAP: the host's value on the parameter's own scale.
            ClapEventList change;
            // A maximum above 1 marks a stepped parameter, which takes the nearest whole step. For
            // BndRng at 0.77, 0.77 * 12 + 0.5 = 9.74 and floor gives 9; for Mod at 0.3, 1.7 gives
            // 1. The others get v unchanged.
            change.paramValue(0, info.id, info.max_value > 1 ? std::floor(v * info.max_value + 0.5) : v);
            clap.flush(change);
            // The text is made from the value the plug-in now holds, not from the number sent, so
            // the flush must come first.
            double value = clapValue(info.id);
            char text[256];
            ASSERT_TRUE(params->value_to_text(plugin, info.id, value, text, sizeof(text)));
            EXPECT_EQ(std::string(text), shown) << info.name << " at " << v;
            double read = -1;
            ASSERT_TRUE(params->text_to_value(plugin, info.id, text, &read));
            char again[256];
            ASSERT_TRUE(params->value_to_text(plugin, info.id, read, again, sizeof(again)));
            // Texts are compared instead of numbers, because a finite decimal text cannot carry a
            // value such as 1/3 exactly. Reading the text back must lead to the same text again.
            EXPECT_STREQ(again, text) << info.name << " at " << v;
        }
    }
    // A short buffer still gets an ended text; nonsense reads as nothing.
    char small[4];
    // Four bytes hold three characters and the terminating zero, so "0.5" just fits.
    ASSERT_TRUE(params->value_to_text(plugin, 0, 0.5, small, sizeof(small)));
    EXPECT_STREQ(small, "0.5");
    double read;
    EXPECT_FALSE(params->text_to_value(plugin, 0, "loud", &read));
    // The text is readable here, so the refusal comes from the unknown id 9 alone.
    EXPECT_FALSE(params->text_to_value(plugin, 9, "0.5", &read));
    EXPECT_FALSE(params->value_to_text(plugin, 9, 0.5, small, sizeof(small)));
}

#if !defined(_WIN32)
// The tests run with the thread checks on: a call on the wrong thread stops the plug-in at once,
// so every other test here also proves its calls came where CLAP promises them.
TEST_F(ClapModule, CallOnTheWrongThreadIsCaught)
{
    ASSERT_TRUE(clap.activate(48000.0, 64));
    // Rows 0 and 1 are the input channels, rows 2 and 3 the output channels.
    float buffer[4][64] = {};
    float* inputs[2] = {buffer[0], buffer[1]};
    float* outputs[2] = {buffer[2], buffer[3]};
    clap_audio_buffer in = {inputs, nullptr, 2, 0, 0};
    clap_audio_buffer out = {outputs, nullptr, 2, 0, 0};
    ClapEventList events;
    // The -1 tells the plug-in that no steady time is available, and the null pointer that there
    // is no transport.
    clap_process p = {-1, 64, nullptr, &in, &out, 1, 1, events.input(), events.output()};
    // EXPECT_DEATH runs the call in a child process and matches its error output, so the instance
    // in this process lives on for the next check. The first call processes on the main thread,
    // the second asks for the parameter count on the audio thread.
    EXPECT_DEATH(plugin->process(plugin, &p), "process called off the audio thread");
    EXPECT_DEATH(clap.onAudioThread([&] { params->count(plugin); }), "paramCount called off the main thread");
}
#endif
