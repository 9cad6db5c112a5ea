// Our declaration of the CLAP binary interface, as far as this plug-in and its test host use it:
// the entry, the plug-in factory, plug-in and host records, events and event lists, streams, and
// the extensions we offer or ask for. Field order, sizes and identifiers follow the published
// interface (version 1.2); every function pointer is a plain C function with the default calling
// convention (cdecl on 32-bit Windows). The layouts hosts depend on are asserted below.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- basics ------------------------------------------------------------------------------------

struct clap_version {
    // createPlugin looks at the host's major number alone and turns away anything below 1. The
    // three fields take 12 bytes, which leaves a 4-byte gap before a pointer that follows on
    // 64-bit.
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

constexpr clap_version kClapVersion = {1, 2, 0};

typedef std::uint32_t clap_id;
// All bits set means "no id", so no port, parameter or timer may use this number.
constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// These sizes are part of the binary layout: they set the length of arrays inside records shared
// with the host, so changing one moves each field behind the array.
constexpr std::uint32_t CLAP_NAME_SIZE = 256;
constexpr std::uint32_t CLAP_PATH_SIZE = 1024;

struct clap_plugin;
struct clap_host;

// ---- descriptor, plug-in, host -------------------------------------------------------------------

struct clap_plugin_descriptor {
    // On 64-bit, 4 bytes of padding follow the version, so id lands at 16 and nine pointers bring
    // the record to 88 bytes. On 32-bit it is 12 + 36 = 48.
    clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // ends with a null entry
};

// ---- events --------------------------------------------------------------------------------------

struct clap_event_header {
    // A gesture event puts 20 here and a MIDI event 24, not the header's own 16, so that a host
    // copying the event keeps its body.
    std::uint32_t size; // of the whole event
    std::uint32_t time; // frame offset in the block
    // A type number has meaning only within its space. Compare this with CLAP_CORE_EVENT_SPACE_ID
    // before trusting type and casting the header to one of the event structs.
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Single bits for the header's flags field, so they can be combined with or.
enum : std::uint32_t {
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

// The underlying type matches clap_event_header::type. The numbers are shared with the host, so
// entries can't be reordered or renumbered.
enum : std::uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// The header comes first in each event, so a header pointer can be cast to the full event once its
// type is known.
struct clap_event_note {
    clap_event_header header;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};

// On 64-bit the cookie starts at 24 after 4 bytes of padding, note_id at 32 and the three short
// fields at 36, 38 and 40; 6 more bytes of padding put value at 48.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // Carries back the pointer the plug-in gave in clap_param_info, but may be null, so param_id
    // must remain enough to find the parameter.
    void* cookie;
    std::int32_t note_id; // -1 for all
    // In this field and the next two, -1 is a wildcard as well.
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// Begin and end share this struct; only the header's type tells them apart. It has no padding: 16
// + 4 = 20 bytes.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    // Starts at 18, right behind the 16-bit port index, and ends at 21; three bytes of padding
    // round the event up to 24.
    std::uint8_t data[3];
};

struct clap_event_transport; // passed along, never read

// The callbacks get the list itself, so an implementation finds its own state through ctx. Events
// come sorted by time, which lets a reader render up to each event and then apply it.
struct clap_input_events {
    void* ctx;
    std::uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

// try_push copies the event, so the caller may build it on the stack. False means it was not
// taken.
struct clap_output_events {
    void* ctx;
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---- audio ---------------------------------------------------------------------------------------

struct clap_audio_buffer {
    // Indexed by channel, then by frame. A buffer carries its samples through either this pointer
    // or data64, depending on the sample size in use.
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // One bit per channel: a value of 2 says that channel 1 holds the same sample throughout the
    // block. The samples must still be written, since this is only a hint.
    std::uint64_t constant_mask;
};

struct clap_process {
    std::int64_t steady_time; // -1 when unknown
    // Can exceed what ModuleHost::run takes in one call: 600 frames need sub-blocks of 256, 256
    // and 88.
    std::uint32_t frames_count;
    // Null when the host has no transport to report. On 64-bit the 4 bytes before it are padding,
    // so it sits at 16, and on 32-bit at 12.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// Declared ahead of the enum so that it can be the enum's underlying type, which fixes the
// returned status at 32 signed bits.
typedef std::int32_t clap_process_status;
enum : clap_process_status {
    // Zero is the failure here, unlike the many C interfaces where it means success.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// Twelve pointer-sized fields without padding: 96 bytes on 64-bit, 48 on 32-bit. createPlugin
// fills the ten function slots.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data; // the plug-in's own
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // The rate and the largest block size hold until deactivate, so memory that depends on them
    // can be allocated here instead of in process.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                     std::uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin* plugin);
    // This call, stop_processing, reset and process belong to the audio thread, so their
    // implementations should not block.
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    // Returns a record of function pointers, or null for an unknown id. The caller casts the
    // result according to the id, so each string must be answered with exactly its own struct.
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

// Sized like the descriptor: the version, padding on 64-bit, then nine pointers, giving 88 or 48
// bytes.
struct clap_host {
    clap_version clap_version;
    void* host_data; // the host's own
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // createPlugin refuses a host that leaves this null. The plug-in may call it from its init
    // onwards, not while it is being created.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    // May be called from any thread; the host later answers with on_main_thread. This lets the
    // audio thread hand work over without waiting.
    void (*request_callback)(const clap_host* host);
};

// ---- entry and factory ---------------------------------------------------------------------------

struct clap_plugin_entry {
    // Stays first so that a host can judge compatibility before it calls a function. With padding
    // and three pointers the record is 40 bytes on 64-bit, 24 on 32-bit.
    clap_version clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// Each source file that includes this gets its own copy of the array, so ids must be compared as
// strings, as getFactory does, and never by address.
constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory {
    std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, std::uint32_t index);
    // Null reports failure; createPlugin uses it for an unusable host, an id other than its own
    // and a failed allocation.
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// ---- streams -------------------------------------------------------------------------------------

struct clap_istream {
    void* ctx;
    // Bytes read, 0 at the end, -1 on error; may give fewer than asked.
    std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

// Both directions need a loop: a 100-byte state may go out as 60 and then 40 bytes, the second
// call starting at buffer + 60. Test for -1 before adding the result to an unsigned count.
struct clap_ostream {
    void* ctx;
    // Bytes written, -1 on error; may take fewer than offered.
    std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};

// ---- extension: audio ports ----------------------------------------------------------------------

constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
constexpr const char CLAP_PORT_MONO[] = "mono";
constexpr const char CLAP_PORT_STEREO[] = "stereo";

enum : std::uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

// On 64-bit the fields up to channel_count end at 268, port_type starts at 272 and in_place_pair
// ends at 284, rounded up to 288. On 32-bit nothing is padded and the size is 276.
struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    // Has to agree with channel_count: one channel for CLAP_PORT_MONO, two for CLAP_PORT_STEREO.
    const char* port_type;
    // Names the port on the other side that may share this one's memory, or CLAP_INVALID_ID for
    // none. With a pair, input must be read before the output overwrites it.
    clap_id in_place_pair;
};

// Inputs and outputs are numbered separately, so index 0 exists on each side that has a port.
struct clap_plugin_audio_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

// ---- extension: note ports -----------------------------------------------------------------------

constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum : std::uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

// Holds no pointers, so it is 12 + 256 = 268 bytes on both widths.
struct clap_note_port_info {
    clap_id id;
    // An or of the dialect bits, while preferred_dialect names a single one of them.
    std::uint32_t supported_dialects;
    std::uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_note_port_info* info);
};

// ---- extension: parameters -----------------------------------------------------------------------

constexpr const char CLAP_EXT_PARAMS[] = "clap.params";

// The jumps from bit 5 to 10 and on to 15 belong to the interface and must not be closed up. Bit
// 16 is why 16-bit flags would not be enough.
enum : std::uint32_t {
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};

enum : std::uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};

// Both widths place min_value at 1296. On 64-bit that is 16 + 256 + 1024; on 32-bit 12 + 256 +
// 1024 = 1292, and padding adds the last 4.
struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    // A fixed array and not a pointer: at most 255 characters fit with the closing zero, so copies
    // into it need a bound.
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t (*count)(const clap_plugin* plugin);
    // param_index is a position from 0 to count - 1. The other calls and the events use the id
    // reported here, which must stay the same between sessions even if the order changes.
    bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* param_info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    // out_buffer_capacity includes the closing zero, so a capacity of 8 leaves room for seven
    // characters.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                          std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    // Moves parameter events both ways while process is not running. The two never run at the same
    // time, so they can share the code and state that handle events.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, std::uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    // Asks the host to call flush or process soon, so editor changes get out even when no audio is
    // running.
    void (*request_flush)(const clap_host* host);
};

// ---- extension: state ----------------------------------------------------------------------------

constexpr const char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    // Needed for changes the host can't see for itself; a changed parameter value already implies
    // a changed state.
    void (*mark_dirty)(const clap_host* host);
};

// ---- extension: latency --------------------------------------------------------------------------

constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
    // Counted in frames, so a delay fixed in time gives another number at another sample rate: 10
    // ms is 441 at 44100 Hz and 480 at 48000 Hz.
    std::uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_latency {
    void (*changed)(const clap_host* host);
};

// ---- extension: gui ------------------------------------------------------------------------------

constexpr const char CLAP_EXT_GUI[] = "clap.gui";
constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";
constexpr const char CLAP_WINDOW_API_X11[] = "x11";

struct clap_window {
    // Tells which union member is valid. x11 is only 4 bytes on 64-bit Windows, but the pointers
    // beside it keep the union pointer-sized everywhere.
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// The three flags take bytes 0 to 2 and one byte of padding follows, so the width starts at 4.
struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};

// create comes before the calls that size, attach or show the editor, and destroy ends its life;
// after that a new create may follow.
struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    // Changes the two values in place to a size the editor can take, which the host may then pass
    // to set_size.
    bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    bool (*request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- extensions: timer, file descriptors, thread check -------------------------------------------

constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // Writes the new timer's id to timer_id. Keep it: on_timer reports this id and
    // unregister_timer asks for it.
    bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

// The same bits serve both ways: register_fd says what to wait for, and on_fd says what happened.
enum : std::uint32_t {
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};

struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, std::uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

constexpr const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

// Both answers can be false on a thread that is neither, so one is not the opposite of the other.
struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

// ---- preset discovery and preset load --------------------------------------------------------------

constexpr const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// getFactory answers both ids with one factory, so both must describe the same record layout.
constexpr const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1, // presets inside the plug-in; the location is null
};

enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

typedef std::uint64_t clap_timestamp;

struct clap_universal_plugin_id {
    const char* abi; // "clap"
    const char* id;
};

struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void (*on_error)(const clap_preset_discovery_metadata_receiver* receiver, std::int32_t os_error,
                     const char* error_message);
    // Opens a preset; the calls that follow describe it until the next begin_preset. load_key is
    // what from_location later receives to pick this preset.
    bool (*begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                         const char* load_key);
    void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                          const clap_universal_plugin_id* plugin_id);
    void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    void (*set_flags)(const clap_preset_discovery_metadata_receiver* receiver, std::uint32_t flags);
    void (*add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (*set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver, clap_timestamp creation_time,
                           clap_timestamp modification_time);
    void (*add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key, const char* value);
};

struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    const char* file_extension;
};

// On 64-bit flags and kind are each followed by 4 bytes of padding, so the record takes four
// pointer sizes on both widths.
struct clap_preset_discovery_location {
    std::uint32_t flags;
    const char* name;
    std::uint32_t kind;
    const char* location;
};

struct clap_preset_discovery_soundpack {
    std::uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor {
    clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};

struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor* desc;
    void* provider_data;
    // Here the provider declares its file types and locations to the indexer it was created with;
    // get_metadata is then asked about those locations.
    bool (*init)(const clap_preset_discovery_provider* provider);
    void (*destroy)(const clap_preset_discovery_provider* provider);
    bool (*get_metadata)(const clap_preset_discovery_provider* provider, std::uint32_t location_kind,
                         const char* location, const clap_preset_discovery_metadata_receiver* metadata_receiver);
    const void* (*get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};

// Again a version and nine pointers, so the sizes match clap_host: 88 and 48 bytes.
struct clap_preset_discovery_indexer {
    clap_version clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_filetype* filetype);
    bool (*declare_location)(const clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_location* location);
    bool (*declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_soundpack* soundpack);
    const void* (*get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};

struct clap_preset_discovery_factory {
    std::uint32_t (*count)(const clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor* (*get_descriptor)(const clap_preset_discovery_factory* factory,
                                                                       std::uint32_t index);
    const clap_preset_discovery_provider* (*create)(const clap_preset_discovery_factory* factory,
                                                    const clap_preset_discovery_indexer* indexer,
                                                    const char* provider_id);
};

constexpr const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// The older id for the same struct, so one clap_plugin_preset_load record can answer both.
constexpr const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

struct clap_plugin_preset_load {
    bool (*from_location)(const clap_plugin* plugin, std::uint32_t location_kind, const char* location,
                          const char* load_key);
};

struct clap_host_preset_load {
    void (*on_error)(const clap_host* host, std::uint32_t location_kind, const char* location, const char* load_key,
                     std::int32_t os_error, const char* msg);
    // Repeats the location and key of the load, so the host can tell which preset is now current.
    void (*loaded)(const clap_host* host, std::uint32_t location_kind, const char* location, const char* load_key);
};

} // extern "C"

// ---- the layouts hosts rely on -------------------------------------------------------------------

namespace clap_layout {
// Measures a pointer and not a long, which has 4 bytes on 64-bit Windows too.
constexpr bool k64 = sizeof(void*) == 8;
}

// Checked at compile time: a reordered or resized field stops the build instead of making a host
// read the wrong bytes.
static_assert(sizeof(clap_version) == 12, "clap_version layout");
static_assert(sizeof(clap_event_header) == 16, "clap_event_header layout");
static_assert(offsetof(clap_event_header, type) == 10 && offsetof(clap_event_header, flags) == 12,
              "clap_event_header layout");
static_assert(offsetof(clap_event_param_value, param_id) == 16, "clap_event_param_value layout");
static_assert(offsetof(clap_event_param_value, cookie) == (clap_layout::k64 ? 24 : 20),
              "clap_event_param_value layout");
// key ends at 42 on 64-bit and 34 on 32-bit; the next multiples of 8 are 48 and 40. The 32-bit
// figure thus relies on doubles being aligned to 8 bytes.
static_assert(offsetof(clap_event_param_value, value) == (clap_layout::k64 ? 48 : 40), "clap_event_param_value layout");
static_assert(sizeof(clap_event_param_value) == (clap_layout::k64 ? 56 : 48), "clap_event_param_value layout");
static_assert(sizeof(clap_event_param_gesture) == 20, "clap_event_param_gesture layout");
static_assert(offsetof(clap_event_midi, data) == 18 && sizeof(clap_event_midi) == 24, "clap_event_midi layout");
static_assert(sizeof(clap_audio_buffer) == (clap_layout::k64 ? 32 : 24), "clap_audio_buffer layout");
static_assert(offsetof(clap_audio_buffer, constant_mask) == (clap_layout::k64 ? 24 : 16), "clap_audio_buffer layout");
// On 64-bit the four bytes after frames_count are the only padding; on 32-bit the fields follow
// each other without a gap.
static_assert(sizeof(clap_process) == (clap_layout::k64 ? 64 : 40), "clap_process layout");
static_assert(offsetof(clap_process, transport) == (clap_layout::k64 ? 16 : 12), "clap_process layout");
static_assert(offsetof(clap_process, out_events) == (clap_layout::k64 ? 56 : 36), "clap_process layout");
static_assert(sizeof(clap_plugin_descriptor) == (clap_layout::k64 ? 88 : 48), "clap_plugin_descriptor layout");
static_assert(offsetof(clap_plugin_descriptor, id) == (clap_layout::k64 ? 16 : 12), "clap_plugin_descriptor layout");
static_assert(sizeof(clap_plugin) == 12 * sizeof(void*), "clap_plugin layout");
static_assert(sizeof(clap_host) == (clap_layout::k64 ? 88 : 48), "clap_host layout");
static_assert(sizeof(clap_plugin_entry) == (clap_layout::k64 ? 40 : 24), "clap_plugin_entry layout");
static_assert(offsetof(clap_param_info, name) == (clap_layout::k64 ? 16 : 12), "clap_param_info layout");
static_assert(offsetof(clap_param_info, min_value) == 1296 && sizeof(clap_param_info) == 1320,
              "clap_param_info layout");
static_assert(sizeof(clap_audio_port_info) == (clap_layout::k64 ? 288 : 276), "clap_audio_port_info layout");
static_assert(sizeof(clap_note_port_info) == 268, "clap_note_port_info layout");
static_assert(sizeof(clap_window) == 2 * sizeof(void*), "clap_window layout");
static_assert(sizeof(clap_preset_discovery_location) == 4 * sizeof(void*), "clap_preset_discovery_location layout");
static_assert(sizeof(clap_preset_discovery_indexer) == (clap_layout::k64 ? 88 : 48),
              "clap_preset_discovery_indexer layout");
