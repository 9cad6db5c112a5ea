// A VST 3 host for tests and tools: loads a module through its entry functions and factory, and provides
// the host's side of the interface (streams, parameter changes, a component handler that records
// what the plug-in sends, a frame with a run loop whose timers the test fires).
#pragma once

#include "PluginLibrary.h"
#include "Vst3Interfaces.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Reference counting for host objects that the test owns on its stack: counted, never freed.
#define VST3_HOST_UNKNOWN(Interface, iidConstant)                                                                      \
    vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override                                   \
    {                                                                                                                  \
        if (vst3::sameUid(iid, vst3::FUnknown_iid) || vst3::sameUid(iid, iidConstant)) {                               \
            *obj = static_cast<Interface*>(this);                                                                      \
            return vst3::kResultOk;                                                                                    \
        }                                                                                                              \
        *obj = nullptr;                                                                                                \
        return vst3::kNoInterface;                                                                                     \
    }                                                                                                                  \
    vst3::uint32 VST3_API addRef() override                                                                            \
    {                                                                                                                  \
        return ++references;                                                                                           \
    }                                                                                                                  \
    vst3::uint32 VST3_API release() override                                                                           \
    {                                                                                                                  \
        return --references;                                                                                           \
    }                                                                                                                  \
    std::atomic<vst3::uint32> references{1};

// A module must outlive the instances made from it, because their destructor still calls into the
// plug-in's code. The PluginLibrary member makes it non-copyable, so one object owns the load and
// the factory reference.
class Vst3Module {
public:
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();

    // False when the file did not load, its entry function returned false, or GetPluginFactory is
    // absent or gave null.
    bool loaded() const { return factory != nullptr; }
    std::string error() const;
    // Holds a reference that the destructor releases; callers borrow the pointer and must not
    // release it.
    vst3::IPluginFactory* factory = nullptr;

    // The module built beside the running program.
    static std::string defaultPath();
    // A bundle folder's module for this platform (a module's own path is kept as it is).
    static std::string moduleOf(const std::string& path);

private:
    // Destroyed after the destructor's body has run, so the binary is still loaded while the
    // factory is released and the exit function called.
    PluginLibrary library;
};

// Carries plug-in state both ways: getState writes into an empty stream, setState reads from one
// filled beforehand. Reading and writing share one position, so written data needs a rewind before
// it can be read back.
class MemoryStream : public vst3::IBStream {
public:
    VST3_HOST_UNKNOWN(vst3::IBStream, vst3::IBStream_iid)
    vst3::tresult VST3_API read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult VST3_API write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult VST3_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult VST3_API tell(vst3::int64* pos) override;

    // The host fills or takes this directly; whoever shortens it must pull position back too.
    std::vector<unsigned char> bytes;
    // Next byte to read or write, from 0 up to and including bytes.size().
    std::size_t position = 0;
};

class ParamQueue : public vst3::IParamValueQueue {
public:
    VST3_HOST_UNKNOWN(vst3::IParamValueQueue, vst3::IParamValueQueue_iid)
    vst3::ParamID VST3_API getParameterId() override { return id; }
    vst3::int32 VST3_API getPointCount() override { return static_cast<vst3::int32>(points.size()); }
    vst3::tresult VST3_API getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
    vst3::tresult VST3_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

    vst3::ParamID id = 0;
    // Pairs of sample offset within the block and normalised value.
    std::vector<std::pair<vst3::int32, double>> points;
};

// Used in both directions of process(): the host fills one with add(), and the plug-in fills
// another through addParameterData, which find() then reads. Processing does not empty it, so an
// object used again still holds the old points unless queues is cleared.
class ParamChanges : public vst3::IParameterChanges {
public:
    VST3_HOST_UNKNOWN(vst3::IParameterChanges, vst3::IParameterChanges_iid)
    vst3::int32 VST3_API getParameterCount() override { return static_cast<vst3::int32>(queues.size()); }
    vst3::IParamValueQueue* VST3_API getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* VST3_API addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    void add(vst3::ParamID id, vst3::int32 offset, double value);
    // The points of one parameter, or none.
    const ParamQueue* find(vst3::ParamID id) const;

    // In order of first use. The unique_ptr keeps a queue at a fixed address while the vector
    // grows, so pointers already handed out stay valid.
    std::vector<std::unique_ptr<ParamQueue>> queues;
};

struct HandlerCall {
    char kind; // 'b'egin, 'p'erform, 'e'nd, 'r'estart
    vst3::ParamID id;
    // The normalised value for 'p', the flags for 'r', and 0 for 'b' and 'e'.
    double value;
};

// Keeps the order in which calls arrive, so one drag of a control can be checked as 'b', 'p', 'p',
// 'e'.
class RecordingHandler : public vst3::IComponentHandler {
public:
    VST3_HOST_UNKNOWN(vst3::IComponentHandler, vst3::IComponentHandler_iid)
    vst3::tresult VST3_API beginEdit(vst3::ParamID id) override;
    vst3::tresult VST3_API performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::tresult VST3_API endEdit(vst3::ParamID id) override;
    vst3::tresult VST3_API restartComponent(vst3::int32 flags) override;

    std::vector<HandlerCall> take();

private:
    // Guards calls, so the plug-in may report on one thread while the test takes the record on
    // another.
    std::mutex lock;
    std::vector<HandlerCall> calls;
};

// The editor's frame; on Linux also the run loop whose timers the test fires by hand.
class HostFrame : public vst3::IPlugFrame, public vst3::IRunLoop {
public:
    vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_API addRef() override { return ++references; }
    vst3::uint32 VST3_API release() override { return --references; }
    vst3::tresult VST3_API resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;
    vst3::tresult VST3_API registerEventHandler(vst3::IEventHandler* handler, int fd) override;
    vst3::tresult VST3_API unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult VST3_API registerTimer(vst3::ITimerHandler* handler, vst3::uint64 milliseconds) override;
    vst3::tresult VST3_API unregisterTimer(vst3::ITimerHandler* handler) override;

    void fireTimers();

    // Starts at 1 for the owner, so a plug-in that balances its calls brings it back to 1.
    std::atomic<vst3::uint32> references{1};
    // Borrowed pointers: a handler must unregister before it is destroyed, or fireTimers would
    // call a dead object.
    std::vector<vst3::ITimerHandler*> timers;
    int resizeRequests = 0;
};

// One plug-in instance with its interfaces, set up for processing stereo float blocks.
class Vst3Instance {
public:
    // Does not report failure by itself; check ok() before using the instance.
    explicit Vst3Instance(Vst3Module& module);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    // midiMapping and unitInfo are left out, as a plug-in may lack them; test those for null
    // separately.
    bool ok() const { return component && processor && controller; }
    // setupProcessing, setActive and setProcessing, as a host starts audio.
    bool start(double rate = 44100.0, int maxBlock = 512);
    // Needs a successful start(), two channel pointers each way with `frames` samples behind each,
    // and frames no larger than the maxBlock given there.
    vst3::tresult process(float** inputs, float** outputs, int frames, ParamChanges* changes = nullptr,
                          ParamChanges* outputChanges = nullptr, vst3::uint64* silenceFlags = nullptr);
    std::vector<unsigned char> state();
    // Gives the same bytes to the component and then to the controller; if the component refuses
    // them, the controller is not asked.
    vst3::tresult setState(const std::vector<unsigned char>& bytes);
    std::string paramText(vst3::ParamID id, double value);

    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
    vst3::IMidiMapping* midiMapping = nullptr;
    vst3::IUnitInfo* unitInfo = nullptr;
    // Lives inside the instance, which therefore must not be copied: the controller keeps this
    // address until the destructor.
    RecordingHandler handler;

private:
    // True once activation has succeeded; tells the destructor to stop the audio side.
    bool started = false;
};

std::string toUtf8(const vst3::TChar* text);
std::u16string toUtf16(const std::string& text);
