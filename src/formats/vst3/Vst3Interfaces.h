// Our declaration of the VST 3 binary interface, as far as this plug-in and its test host use it:
// the reference-counted base, the factory, the component, processor and controller, the view and
// the host's interfaces. Written from the published interface description: method order within
// each interface is the vtable order, records keep the published field order and alignment, and
// interface IDs are the published four 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows has several calling conventions, and host and plug-in must agree on who clears
// the stack. The 64-bit Windows ABI ignores the keyword, so the macro can be empty there.
#define VST3_API __stdcall
#else
#define VST3_API
#endif

namespace vst3 {

typedef std::int8_t int8;
typedef std::uint8_t uint8;
typedef std::int16_t int16;
typedef std::uint16_t uint16;
typedef std::int32_t int32;
typedef std::uint32_t uint32;
typedef std::int64_t int64;
typedef std::uint64_t uint64;
// Signed, so the Windows failure codes, which have the top bit set, come out negative.
typedef int32 tresult;
// One byte with a fixed size, which C++ doesn't promise for bool.
typedef uint8 TBool;
typedef char16_t TChar;
// Room for 127 UTF-16 units and a terminator. As a function parameter the type decays to a plain
// pointer, so sizeof on it inside a method gives the pointer's size and not the buffer's.
typedef TChar String128[128];
typedef const char* FIDString;
// Sixteen raw bytes, not text: they may contain zeros and have no terminator, so string functions
// don't fit them.
typedef char TUID[16];
typedef uint32 ParamID;
typedef double ParamValue;
// A set with one bit per speaker, so arrangements are joined with the or operator.
typedef uint64 SpeakerArrangement;
typedef int32 MediaType;
typedef int32 BusDirection;
typedef int32 UnitID;
typedef int32 ProgramListID;
typedef int16 CtrlNumber;

// Result codes: COM's values on Windows, small numbers elsewhere.
#if defined(_WIN32)
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
constexpr tresult kResultOk = 0;
// The same value as kResultOk. Success and "yes" are both zero, so a result has to be compared by
// name: used as a plain condition, it reads the wrong way round.
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
// The failures from here on are small positive numbers, unlike on Windows. A test for a negative
// result would catch kNoInterface but miss these, so compare with kResultOk.
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// A 16-byte interface or class ID from its four published words. Windows keeps the COM GUID
// order (first word and the two halves of the second little-endian); other platforms keep all
// bytes big-endian.
struct Uid {
    unsigned char bytes[16];
};

// Shifts each word down and lets the cast keep the lowest byte. Being constexpr, it lets the IDs
// below be built at compile time, with no dependence on the order in which static objects are
// initialised.
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
#if defined(_WIN32)
    // For IComponent, 0xE831FF31 becomes 31 FF 31 E8 and 0xF2D54301 becomes D5 F2 01 43: the
    // second word is swapped within its halves, not as a whole. The last two words keep their
    // written order.
    return Uid{
        {static_cast<unsigned char>(l1), static_cast<unsigned char>(l1 >> 8), static_cast<unsigned char>(l1 >> 16),
         static_cast<unsigned char>(l1 >> 24), static_cast<unsigned char>(l2 >> 16),
         static_cast<unsigned char>(l2 >> 24), static_cast<unsigned char>(l2), static_cast<unsigned char>(l2 >> 8),
         static_cast<unsigned char>(l3 >> 24), static_cast<unsigned char>(l3 >> 16),
         static_cast<unsigned char>(l3 >> 8), static_cast<unsigned char>(l3), static_cast<unsigned char>(l4 >> 24),
         static_cast<unsigned char>(l4 >> 16), static_cast<unsigned char>(l4 >> 8), static_cast<unsigned char>(l4)}};
#else
    // Here the same two words simply become E8 31 FF 31 F2 D5 43 01. An ID stored as bytes on one
    // platform therefore doesn't match its Windows form.
    return Uid{
        {static_cast<unsigned char>(l1 >> 24), static_cast<unsigned char>(l1 >> 16),
         static_cast<unsigned char>(l1 >> 8), static_cast<unsigned char>(l1), static_cast<unsigned char>(l2 >> 24),
         static_cast<unsigned char>(l2 >> 16), static_cast<unsigned char>(l2 >> 8), static_cast<unsigned char>(l2),
         static_cast<unsigned char>(l3 >> 24), static_cast<unsigned char>(l3 >> 16),
         static_cast<unsigned char>(l3 >> 8), static_cast<unsigned char>(l3), static_cast<unsigned char>(l4 >> 24),
         static_cast<unsigned char>(l4 >> 16), static_cast<unsigned char>(l4 >> 8), static_cast<unsigned char>(l4)}};
#endif
}

// Takes an untyped pointer so that both a TUID and an FIDString that holds ID bytes can be passed.
// It reads 16 bytes without a null check, which is why createInstance tests cid before calling it.
inline bool sameUid(const void* id, const Uid& uid)
{
    // TUID is made of plain char, which may be signed. Read that way, a byte 0xE8 would be -24 and
    // never equal the 232 stored in the Uid, so the comparison goes through unsigned bytes.
    const unsigned char* a = static_cast<const unsigned char*>(id);
    for (int i = 0; i < 16; ++i)
        if (a[i] != uid.bytes[i])
            return false;
    return true;
}

// ---- The reference-counted base -------------------------------------------------------------

class FUnknown {
public:
    // These three methods take the first slots of the vtables of the interfaces below. There is no
    // virtual destructor on purpose of layout: one would add slots and shift the methods that
    // follow, so a host would call the wrong ones.
    virtual tresult VST3_API queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 VST3_API addRef() = 0;
    virtual uint32 VST3_API release() = 0;
};
// The same ID as COM's IUnknown, which shares these three methods.
constexpr Uid FUnknown_iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

class IPluginBase : public FUnknown {
public:
    // Starts the object's working life with a host context; terminate is its counterpart and comes
    // before the last release.
    virtual tresult VST3_API initialize(FUnknown* context) = 0;
    virtual tresult VST3_API terminate() = 0;
};
constexpr Uid IPluginBase_iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// ---- Streams --------------------------------------------------------------------------------

enum { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };

class IBStream : public FUnknown {
public:
    // The count actually read comes back in numBytesRead and may be smaller than asked for, so a
    // reader has to look at it and not just at the result code.
    virtual tresult VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    // The buffer isn't const although it is the source, so a caller with const data needs a cast.
    virtual tresult VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult VST3_API tell(int64* pos) = 0;
};
constexpr Uid IBStream_iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- The factory ----------------------------------------------------------------------------

struct PFactoryInfo {
    // Flag values are part of the binary interface. Bit 2 has no name here, so
    // kComponentNonDiscardable is 8, not 4.
    enum {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4
    };
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

// The largest int32, which stands for no limit on the number of instances.
constexpr int32 kManyInstances = 0x7FFFFFFF;

// 16 + 4 + 32 + 64 makes the 116 bytes asserted at the end; the char arrays need no padding.
struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
};

// Starts with the same fields as PClassInfo, then adds 4 + 128 + 3 * 64 bytes to reach 440.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Name, vendor and the two versions are UTF-16 and take 128 bytes each, while category and
// subCategories stay 8-bit. Lengths for the wide fields must be counted in characters, since
// sizeof gives twice as many.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char category[32];
    char16_t name[64];
    uint32 classFlags;
    char subCategories[128];
    char16_t vendor[64];
    char16_t version[64];
    char16_t sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3_API countClasses() = 0;
    virtual tresult VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid are typed as strings but carry the 16 raw bytes of an ID.
    virtual tresult VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};
constexpr Uid IPluginFactory_iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

// Later versions extend by inheritance, so their new methods land behind the older ones and a host
// that knows just the first version still finds its slots. A method added to IPluginFactory itself
// would shift those of its descendants.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
};
constexpr Uid IPluginFactory2_iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3_API setHostContext(FUnknown* context) = 0;
};
constexpr Uid IPluginFactory3_iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// ---- The host -------------------------------------------------------------------------------

class IHostApplication : public FUnknown {
public:
    virtual tresult VST3_API getName(String128 name) = 0;
    virtual tresult VST3_API createInstance(TUID cid, TUID iid, void** obj) = 0;
};
constexpr Uid IHostApplication_iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

// ---- The component --------------------------------------------------------------------------

enum MediaTypes { kAudio = 0, kEvent };
enum BusDirections { kInput = 0, kOutput };
enum BusTypes { kMain = 0, kAux };
enum IoModes { kSimple = 0, kAdvanced, kOfflineProcessing };

// 3 * 4 + 256 + 2 * 4 gives 276 bytes: the name takes 128 two-byte units.
struct BusInfo {
    enum BusFlags { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

class IComponent : public IPluginBase {
public:
    virtual tresult VST3_API getControllerClassId(TUID classId) = 0;
    virtual tresult VST3_API setIoMode(int32 mode) = 0;
    virtual int32 VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult VST3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult VST3_API setActive(TBool state) = 0;
    virtual tresult VST3_API setState(IBStream* state) = 0;
    virtual tresult VST3_API getState(IBStream* state) = 0;
};
constexpr Uid IComponent_iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- Processing -----------------------------------------------------------------------------

enum SymbolicSampleSizes { kSample32 = 0, kSample64 };
enum ProcessModes { kRealtime = 0, kPrefetch, kOffline };
// Left and right are bits 0 and 1, so kStereo is 3.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Three int32 fields end at byte 12, and four bytes of padding bring the double to offset 16 and
// the record to 24. The assertion at the end stops the build on a target that aligns the double
// differently.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

// silenceFlags has one bit per channel and sits at offset 8, behind four bytes of padding.
struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    // Both pointers share one place; the symbolicSampleSize of the ProcessData tells which of them
    // is meant.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// Holds the points of a single parameter within one block, each with a sample offset and a
// normalized value, so a parameter can change several times inside a block.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID VST3_API getParameterId() = 0;
    virtual int32 VST3_API getPointCount() = 0;
    virtual tresult VST3_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult VST3_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};
constexpr Uid IParamValueQueue_iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public FUnknown {
public:
    virtual int32 VST3_API getParameterCount() = 0;
    virtual IParamValueQueue* VST3_API getParameterData(int32 index) = 0;
    // Returns the queue to write points into and puts its position in index.
    virtual IParamValueQueue* VST3_API addParameterData(const ParamID& id, int32& index) = 0;
};
constexpr Uid IParameterChanges_iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

// tuning comes before velocity here, but last in NoteOffEvent. The two records can't be read
// through each other, although channel and pitch do line up.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    uint32 size;
    uint32 type;
    // Points to memory outside the event, so copying an Event copies the address and not the
    // bytes.
    const uint8* bytes;
};

struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event {
    enum EventTypes {
        kNoteOnEvent = 0,
        kNoteOffEvent,
        kDataEvent,
        kPolyPressureEvent,
        kNoteExpressionValueEvent,
        kNoteExpressionTextEvent,
        kChordEvent,
        kScaleEvent,
        // The highest number the 16-bit type field can hold, so the list jumps from 7 to the very
        // end of the range.
        kLegacyMIDICCOutEvent = 65535
    };
    int32 busIndex;
    int32 sampleOffset;
    double ppqPosition;
    uint16 flags;
    uint16 type;
    // type selects the member that may be read. The fields before the union end at byte 20 and
    // padding moves it to 24; with 24 bytes for the union, the event comes to 48.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32 VST3_API getEventCount() = 0;
    virtual tresult VST3_API getEvent(int32 index, Event& e) = 0;
    virtual tresult VST3_API addEvent(Event& e) = 0;
};
constexpr Uid IEventList_iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// Left incomplete, so ProcessData can carry the pointer but code that tries to read through it
// won't compile.
struct ProcessContext; // the transport: this plug-in reads none of it

// Five int32 fields take 20 bytes. With 64-bit pointers, padding moves the first pointer to 24 and
// seven of them end at 80; with 32-bit pointers there is no padding and the total is 20 + 28 = 48.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // A host may send a block of 0 samples just to deliver parameter changes, so code can't take
    // audio buffers for granted.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    virtual tresult VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts) = 0;
    virtual tresult VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3_API getLatencySamples() = 0;
    virtual tresult VST3_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_API setProcessing(TBool state) = 0;
    virtual tresult VST3_API process(ProcessData& data) = 0;
    virtual uint32 VST3_API getTailSamples() = 0;
};
constexpr Uid IAudioProcessor_iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// The processor tells the host which parts of the transport it reads.
class IProcessContextRequirements : public FUnknown {
public:
    // Returns a set of flag bits; 0 asks for nothing.
    virtual uint32 VST3_API getProcessContextRequirements() = 0;
};
constexpr Uid IProcessContextRequirements_iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// ---- The controller -------------------------------------------------------------------------

struct ParameterInfo {
    // Hosts recognise a bypass or program-change parameter by these bits, not by its ID. The two
    // sit at bits 15 and 16, away from the general flags in bits 0 to 4.
    enum ParameterFlags {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };
    // The ID and three 256-byte strings end at 772 and stepCount at 776, a multiple of 8, so the
    // double follows without padding. Another field put in between would break the assertion
    // below.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 means continuous, 1 is a switch with two values, and a list of
    // 16 entries has 15.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Bits that can be combined in one restartComponent call.
enum RestartFlags {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5
};

class IComponentHandler : public FUnknown {
public:
    // Opens a gesture that performEdit fills with values and endEdit closes, so a host can record
    // it as one edit. The three calls must name the same parameter.
    virtual tresult VST3_API beginEdit(ParamID id) = 0;
    virtual tresult VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_API endEdit(ParamID id) = 0;
    virtual tresult VST3_API restartComponent(int32 flags) = 0;
};
constexpr Uid IComponentHandler_iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// Declared ahead because createView returns a pointer to it and the full interface comes further
// down.
class IPlugView;

class IEditController : public IPluginBase {
public:
    // Receives the component's saved state, so that a controller can follow it; setState below
    // carries the controller's own.
    virtual tresult VST3_API setComponentState(IBStream* state) = 0;
    virtual tresult VST3_API setState(IBStream* state) = 0;
    virtual tresult VST3_API getState(IBStream* state) = 0;
    virtual int32 VST3_API getParameterCount() = 0;
    virtual tresult VST3_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    // Normalized values run from 0 to 1 and plain ones in the parameter's own range;
    // plainParamToNormalized goes the other way.
    virtual ParamValue VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_API getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_API setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_API createView(FIDString name) = 0;
};
constexpr Uid IEditController_iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

class IMidiMapping : public FUnknown {
public:
    // Answers with the parameter that stands for a MIDI controller, as hosts deliver controllers
    // as parameter changes. In this module's numbering controller 74 is parameter 1074.
    virtual tresult VST3_API getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                         ParamID& id) = 0;
};
constexpr Uid IMidiMapping_iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

constexpr UnitID kRootUnitId = 0;
// Differs from kRootUnitId, so a root unit can say it has no parent without seeming to be its own.
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    // kNoProgramListId marks a unit without programs.
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32 VST3_API getUnitCount() = 0;
    virtual tresult VST3_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 VST3_API getProgramListCount() = 0;
    virtual tresult VST3_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult VST3_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult VST3_API getProgramInfo(ProgramListID listId, int32 programIndex, const char* attributeId,
                                            String128 attributeValue) = 0;
    virtual tresult VST3_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult VST3_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                 String128 name) = 0;
    virtual UnitID VST3_API getSelectedUnit() = 0;
    virtual tresult VST3_API selectUnit(UnitID unitId) = 0;
    virtual tresult VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                          UnitID& unitId) = 0;
    virtual tresult VST3_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};
constexpr Uid IUnitInfo_iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

// ---- The view -------------------------------------------------------------------------------

struct ViewRect {
    int32 left;
    int32 top;
    // An edge, not a width: a view's width is right - left and its height bottom - top.
    int32 right;
    int32 bottom;
};

// Type names are compared by their characters. The host passes its own copy, so comparing
// addresses would fail.
constexpr const char* kPlatformTypeHWND = "HWND";
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult VST3_API isPlatformTypeSupported(FIDString type) = 0;
    // parent is a native window whose kind type names: a window handle on Windows, or an X11
    // window number carried in the pointer.
    virtual tresult VST3_API attached(void* parent, FIDString type) = 0;
    virtual tresult VST3_API removed() = 0;
    virtual tresult VST3_API onWheel(float distance) = 0;
    virtual tresult VST3_API onKeyDown(char16_t key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_API onKeyUp(char16_t key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_API getSize(ViewRect* size) = 0;
    virtual tresult VST3_API onSize(ViewRect* newSize) = 0;
    virtual tresult VST3_API onFocus(TBool state) = 0;
    virtual tresult VST3_API setFrame(IPlugFrame* frame) = 0;
    // kResultTrue means yes and is zero, so a returned C++ true would read as kResultFalse.
    virtual tresult VST3_API canResize() = 0;
    virtual tresult VST3_API checkSizeConstraint(ViewRect* rect) = 0;
};
constexpr Uid IPlugView_iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

class IPlugFrame : public FUnknown {
public:
    // A request from the view to the host, where onSize is the host's message to the view.
    virtual tresult VST3_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
};
constexpr Uid IPlugFrame_iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

// The host's run loop on Linux: the view's idle runs on its timer.
class IEventHandler : public FUnknown {
public:
    // Called with the descriptor that was registered, so one handler can serve several.
    virtual void VST3_API onFDIsSet(int fd) = 0;
};
constexpr Uid IEventHandler_iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public FUnknown {
public:
    virtual void VST3_API onTimer() = 0;
};
constexpr Uid ITimerHandler_iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

class IRunLoop : public FUnknown {
public:
    virtual tresult VST3_API registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult VST3_API unregisterEventHandler(IEventHandler* handler) = 0;
    // The period is in whole milliseconds, so sixty calls a second can only be approximated: 16 ms
    // gives 62.5 and 17 ms about 58.8.
    virtual tresult VST3_API registerTimer(ITimerHandler* handler, uint64 milliseconds) = 0;
    // Takes the same handler pointer that was registered, and must come before the handler is
    // destroyed, or the loop would call a dead object.
    virtual tresult VST3_API unregisterTimer(ITimerHandler* handler) = 0;
};
constexpr Uid IRunLoop_iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

// The module's entry: the one function every host looks up.
typedef IPluginFactory*(VST3_API* GetFactoryProc)();

// The records hosts and plug-ins exchange by value, as the published layout has them.
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo layout");
// Checks at compile time that fields keep their sizes and padding. A mismatch would otherwise show
// up as a host and plug-in reading each other's memory at different offsets.
static_assert(sizeof(PClassInfo) == 116, "PClassInfo layout");
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 layout");
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW layout");
static_assert(sizeof(BusInfo) == 276, "BusInfo layout");
static_assert(sizeof(ProcessSetup) == 24, "ProcessSetup layout");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8
                  && offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers layout");
static_assert(sizeof(ProcessData) == (sizeof(void*) == 8 ? 80 : 48), "ProcessData layout");
static_assert(offsetof(ProcessData, inputs) == (sizeof(void*) == 8 ? 24 : 20), "ProcessData layout");
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24, "Event layout");
// Checks the offset as well as the size, since two fields that swap places can leave the total
// unchanged.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, defaultNormalizedValue) == 776,
              "ParameterInfo layout");
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264, "UnitInfo layout");
static_assert(sizeof(ViewRect) == 16, "ViewRect layout");

} // namespace vst3
