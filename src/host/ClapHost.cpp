/*
 * Loads a CLAP plugin in-process and plays the host for it. open() creates and initialises one
 * plugin, activate(), process() and deactivate() drive its audio side, and close() tears it down.
 * Audio calls run on a short-lived thread that the caller waits for, so the plugin sees two thread
 * identities but never concurrent calls from one ClapHost method. The host struct handed to the
 * plugin leads its callbacks back to this object, where timers, rescans and flush requests are
 * recorded. Events travel in ClapEventList, which owns copies of them and serves as both input and
 * output list.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstdlib>

// ---- events --------------------------------------------------------------------------------------

ClapEventList::ClapEventList()
{
    // Both interfaces keep this object's address as their context, so a list copied member by
    // member would still read from and write to the original.
    in.ctx = this;
    in.size = [](const clap_input_events* list) {
        return static_cast<std::uint32_t>(static_cast<const ClapEventList*>(list->ctx)->events.size());
    };
    // An index past the end gives null instead of reading outside the list.
    in.get = [](const clap_input_events* list, std::uint32_t index) -> const clap_event_header* {
        const ClapEventList* self = static_cast<const ClapEventList*>(list->ctx);
        return index < self->events.size() ? &self->at(index) : nullptr;
    };
    out.ctx = this;
    out.try_push = [](const clap_output_events* list, const clap_event_header* event) {
        static_cast<ClapEventList*>(list->ctx)->add(*event);
        return true;
    };
}

void ClapEventList::add(const clap_event_header& event)
{
    // Copies the whole event, so header.size must cover the full struct and not just the header.
    // Storage is in 64-bit words, which keeps doubles inside the event aligned; the size is
    // rounded up, so 20 bytes take (20 + 7) / 8 = 3 words. The list doesn't sort: CLAP expects
    // input events in time order, so they must be added that way.
    std::vector<std::uint64_t> copy((event.size + 7) / 8, 0);
    std::memcpy(copy.data(), &event, event.size);
    events.push_back(std::move(copy));
}

void ClapEventList::paramValue(std::uint32_t time, clap_id id, double value)
{
    clap_event_param_value event;
    std::memset(&event, 0, sizeof(event));
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    // In CLAP -1 is the wildcard for note, port, channel and key: the value applies to the
    // parameter as a whole. The cookie stays null from the memset, so the plugin has to find the
    // parameter by its id.
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = value;
    add(event.header);
}

void ClapEventList::midi(std::uint32_t time, unsigned char status, unsigned char data1, unsigned char data2)
{
    clap_event_midi event;
    std::memset(&event, 0, sizeof(event));
    event.header = {sizeof(event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    add(event.header);
}

// The pointers refer to the list's own copies, in the order they were added, and must not be used
// after the list is gone.
std::vector<const clap_event_header*> ClapEventList::ofType(std::uint16_t type) const
{
    std::vector<const clap_event_header*> found;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (at(i).type == type)
            found.push_back(&at(i));
    return found;
}

// ---- host ----------------------------------------------------------------------------------------

const void* ClapHost::hostExtension(const clap_host* h, const char* id)
{
    // The extension tables are static because the plugin may keep the returned pointers. They are
    // shared by all ClapHost objects, so state is reached through the host argument instead of a
    // capture. Between audio calls audioThread holds the empty id, which equals no running thread,
    // so the audio check then answers false.
    static const clap_host_thread_check threads = {
        [](const clap_host* host) { return std::this_thread::get_id() == of(host)->mainThread; },
        [](const clap_host* host) { return std::this_thread::get_id() == of(host)->audioThread.load(); },
    };
    static const clap_host_params params = {
        [](const clap_host* host, std::uint32_t) { ++of(host)->rescans; },
        [](const clap_host*, clap_id, std::uint32_t) {},
        [](const clap_host* host) { ++of(host)->flushRequests; },
    };
    static const clap_host_latency latency = {[](const clap_host*) {}};
    static const clap_host_state state = {[](const clap_host*) {}};
    // Registering starts no clock: the period is only recorded, and timers run when fireTimers()
    // is called. Ids count upwards and are not reused after a timer is unregistered.
    static const clap_host_timer_support timers = {
        [](const clap_host* host, std::uint32_t period, clap_id* id) {
            ClapHost* self = of(host);
            *id = self->nextTimer++;
            self->timerPeriods.push_back(period);
            self->timerIds.push_back(*id);
            return true;
        },
        [](const clap_host* host, clap_id id) {
            ClapHost* self = of(host);
            auto at = std::find(self->timerIds.begin(), self->timerIds.end(), id);
            if (at == self->timerIds.end())
                return false;
            // timerPeriods and timerIds are parallel, so both lose the same position. With ids 3,
            // 5, 7, removing 5 erases index 1 from each. The periods go first because erasing from
            // timerIds invalidates the iterator the index is computed from.
            self->timerPeriods.erase(self->timerPeriods.begin() + (at - self->timerIds.begin()));
            self->timerIds.erase(at);
            return true;
        },
    };
    (void)h;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threads;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timers;
    return nullptr;
}

// The constructing thread becomes the plugin's main thread, so open(), activate(), close() and the
// destructor belong on it too.
ClapHost::ClapHost() : mainThread(std::this_thread::get_id())
{
    std::memset(&host, 0, sizeof(host));
    host.clap_version = kClapVersion;
    host.host_data = this;
    host.name = "MyZumvoce host library";
    host.vendor = "MyZumvoce tests";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = [](const clap_host*) {};
    host.request_process = [](const clap_host*) {};
    host.request_callback = [](const clap_host*) {};
}

ClapHost::~ClapHost()
{
    // The plugin was given a pointer to the host member, so it has to be destroyed before this
    // object goes.
    close();
}

const clap_plugin_entry* ClapHost::entryOf(const PluginLibrary& library)
{
    // clap_entry is an exported struct, not a function, hence the cast of the looked-up symbol to
    // a data pointer.
    const clap_plugin_entry* entry =
        reinterpret_cast<const clap_plugin_entry*>(reinterpret_cast<void*>(library.entry("clap_entry")));
    return entry;
}

const clap_plugin_factory* ClapHost::factoryOf(const PluginLibrary& library)
{
    // CLAP allows get_factory only after a successful init, so a failed init ends here with null.
    const clap_plugin_entry* entry = entryOf(library);
    if (entry == nullptr || !entry->init(library.path().c_str()))
        return nullptr;
    return static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

std::string ClapHost::defaultPath()
{
    // A variable that is set but empty counts as unset and falls through to the program's folder.
    if (const char* chosen = std::getenv("ZV_CLAP_PLUGIN"))
        if (chosen[0] != 0)
            return chosen;
    return PluginLibrary::programFolder() + "MyZumvoce.clap";
}

const clap_plugin* ClapHost::open(const PluginLibrary& library, const char* id)
{
    close();
    const clap_plugin_factory* factory = factoryOf(library);
    if (factory == nullptr)
        return nullptr;
    const clap_plugin* created = factory->create_plugin(factory, &host, id);
    if (created == nullptr)
        return nullptr;
    // A created plugin must be destroyed even if its init fails. The member is assigned only after
    // success, so a failed open() leaves no plugin behind.
    if (!created->init(created)) {
        created->destroy(created);
        return nullptr;
    }
    plugin = created;
    return plugin;
}

void ClapHost::close()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy(plugin);
    plugin = nullptr;
}

void ClapHost::onAudioThread(const std::function<void()>& fn)
{
    // Joining before returning lets fn use the caller's locals by reference. The id is stored
    // before fn runs, so thread checks made inside it pass, and cleared afterwards because the
    // system may give a finished thread's id to a new one.
    std::thread audio([this, &fn] {
        audioThread.store(std::this_thread::get_id());
        fn();
        audioThread.store(std::thread::id());
    });
    audio.join();
}

bool ClapHost::activate(double rate, std::uint32_t maxFrames)
{
    // A plugin can't be activated twice, so changing rate or block size goes through a
    // deactivation first. A plugin must be open. The result is true only if both activate, on the
    // calling thread, and start_processing, on the audio thread, succeed.
    deactivate();
    if (!plugin->activate(plugin, rate, 1, maxFrames))
        return false;
    bool started = false;
    onAudioThread([&] { started = plugin->start_processing(plugin); });
    active = true;
    return started;
}

void ClapHost::deactivate()
{
    if (!active)
        return;
    // Undoes activate() in reverse: processing stops on the audio thread before the main thread
    // deactivates.
    onAudioThread([&] { plugin->stop_processing(plugin); });
    plugin->deactivate(plugin);
    active = false;
}

clap_process_status ClapHost::process(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                                      const ClapEventList* in, ClapEventList* out)
{
    float* inputs[2] = {inL, inR};
    float* outputs[2] = {outL, outR};
    clap_audio_buffer inBuffer = {inputs, nullptr, 2, 0, 0};
    clap_audio_buffer outBuffer = {outputs, nullptr, 2, 0, 0};
    // Stand in for lists the caller left out, so the plugin gets valid ones either way; events
    // pushed into collected are dropped on return.
    ClapEventList none;
    ClapEventList collected;
    clap_process p;
    std::memset(&p, 0, sizeof(p));
    // -1 tells the plugin that no steady time is available. The transport stays null from the
    // memset, which means free running.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = &inBuffer;
    p.audio_outputs = &outBuffer;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = (in ? in : &none)->input();
    p.out_events = (out ? out : &collected)->output();
    clap_process_status status = CLAP_PROCESS_ERROR;
    onAudioThread([&] { status = plugin->process(plugin, &p); });
    return status;
}

void ClapHost::flush(const ClapEventList& in, ClapEventList* out)
{
    // Runs on the calling thread, which CLAP permits for the main thread only while the plugin is
    // inactive. The plugin must offer the params extension.
    const clap_plugin_params* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ClapEventList collected;
    params->flush(plugin, in.input(), (out ? out : &collected)->output());
}

bool ClapHost::save(std::vector<unsigned char>* bytes, std::size_t step)
{
    struct Sink {
        std::vector<unsigned char>* bytes;
        std::size_t step;
    } sink = {bytes, step};
    clap_ostream stream = {&sink, [](const clap_ostream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
                               Sink* to = static_cast<Sink*>(s->ctx);
                               // Accepts at most step bytes per call to exercise partial writes:
                               // with step 4, a plugin saving 10 bytes has to call three times,
                               // for 4, 4 and 2. The minimum is taken in 64 bits, before
                               // narrowing.
                               std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, to->step));
                               const unsigned char* from = static_cast<const unsigned char*>(buffer);
                               to->bytes->insert(to->bytes->end(), from, from + n);
                               return static_cast<std::int64_t>(n);
                           }};
    bytes->clear();
    const clap_plugin_state* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    return state->save(plugin, &stream);
}

bool ClapHost::load(const std::vector<unsigned char>& bytes, std::size_t step, bool failAtEnd)
{
    struct Source {
        const std::vector<unsigned char>* bytes;
        std::size_t at;
        std::size_t step;
        bool failAtEnd;
    } source = {&bytes, 0, step, failAtEnd};
    clap_istream stream = {&source, [](const clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
                               Source* from = static_cast<Source*>(s->ctx);
                               std::size_t left = from->bytes->size() - from->at;
                               // The end of the data reads as 0, or as the error -1 with
                               // failAtEnd, which thus strikes only after every byte was
                               // delivered. Ten bytes with step 4 arrive as 4, 4, 2, then this
                               // result.
                               if (left == 0)
                                   return from->failAtEnd ? -1 : 0;
                               std::size_t n = static_cast<std::size_t>(
                                   std::min<std::uint64_t>(std::min<std::uint64_t>(size, from->step), left));
                               std::memcpy(buffer, from->bytes->data() + from->at, n);
                               from->at += n;
                               return static_cast<std::int64_t>(n);
                           }};
    const clap_plugin_state* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    return state->load(plugin, &stream);
}

void ClapHost::fireTimers()
{
    const clap_plugin_timer_support* timers = extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    // Iterates over a copy because on_timer may register or unregister timers, which changes
    // timerIds. A timer added meanwhile waits for the next call.
    std::vector<clap_id> ids = timerIds;
    for (clap_id id : ids)
        timers->on_timer(plugin, id);
}

std::vector<ClapPreset> ClapHost::pluginPresets(const PluginLibrary& library)
{
    struct Catalogue {
        std::vector<bool> pluginLocations;
        std::vector<ClapPreset> presets;
    } catalogue;
    std::vector<ClapPreset> none;
    // Preset discovery works from the library's entry alone, with no plugin instance. A missing
    // entry, failed init or absent factory gives an empty result.
    const clap_plugin_entry* entry = entryOf(library);
    if (entry == nullptr || !entry->init(library.path().c_str()))
        return none;
    const clap_preset_discovery_factory* factory =
        static_cast<const clap_preset_discovery_factory*>(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    if (factory == nullptr)
        return none;
    clap_preset_discovery_indexer indexer;
    std::memset(&indexer, 0, sizeof(indexer));
    indexer.clap_version = kClapVersion;
    indexer.name = "MyZumvoce host library";
    indexer.indexer_data = &catalogue;
    indexer.declare_filetype = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) {
        return true;
    };
    // Only whether a location lies inside the plugin is kept, one flag per declaration; file
    // locations are not crawled.
    indexer.declare_location = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l) {
        static_cast<Catalogue*>(i->indexer_data)
            ->pluginLocations.push_back(l->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        return true;
    };
    indexer.declare_soundpack = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_soundpack*) {
        return true;
    };
    indexer.get_extension = [](const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; };
    clap_preset_discovery_metadata_receiver receiver;
    std::memset(&receiver, 0, sizeof(receiver));
    receiver.receiver_data = &catalogue;
    receiver.on_error = [](const clap_preset_discovery_metadata_receiver*, std::int32_t, const char*) {};
    // Each call starts a new preset, with a null name or key stored as empty text. Returning true
    // lets the provider go on to the next one.
    receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key) {
        static_cast<Catalogue*>(r->receiver_data)->presets.push_back({name ? name : "", key ? key : ""});
        return true;
    };
    receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver*, const clap_universal_plugin_id*) {};
    receiver.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_flags = [](const clap_preset_discovery_metadata_receiver*, std::uint32_t) {};
    receiver.add_creator = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_description = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.set_timestamps = [](const clap_preset_discovery_metadata_receiver*, clap_timestamp, clap_timestamp) {};
    receiver.add_feature = [](const clap_preset_discovery_metadata_receiver*, const char*) {};
    receiver.add_extra_info = [](const clap_preset_discovery_metadata_receiver*, const char*, const char*) {};
    for (std::uint32_t p = 0; p < factory->count(factory); ++p) {
        const clap_preset_discovery_provider_descriptor* d = factory->get_descriptor(factory, p);
        const clap_preset_discovery_provider* provider = d ? factory->create(factory, &indexer, d->id) : nullptr;
        if (provider == nullptr)
            continue;
        // Locations belong to one provider and are reset for the next, while presets accumulate
        // over all of them. init() is what fills the list, through declare_location. A provider
        // declaring one file and one plugin location gets a single get_metadata call, with a null
        // location since a plugin location has no path.
        catalogue.pluginLocations.clear();
        if (provider->init(provider))
            for (bool inside : catalogue.pluginLocations)
                if (inside)
                    provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver);
        // Needed after a failed init as well, and while the indexer the provider was created with
        // still exists.
        provider->destroy(provider);
    }
    return catalogue.presets;
}
