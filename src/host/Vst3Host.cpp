/*
 * Drives a VST 3 plug-in from the host's side. Vst3Module runs the binary's entry function and
 * fetches the factory; Vst3Instance creates a component from it, queries the other interfaces from
 * that component and takes it through setup, activation, processing and shutdown. State travels
 * through a MemoryStream, parameter points through ParamChanges, and edits come back through the
 * RecordingHandler. The order matters: a module has to be loaded before an instance is made,
 * start() comes before process(), and instances go before their module.
 */
#include "Vst3Host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace vst3;

namespace {

typedef bool (*InitProc)();
typedef bool (*ModuleEntryProc)(void*);

// Returns a reference the caller has to release, or null when the object is null or lacks the
// interface. T must be the type that iid names, because the result passes through a void pointer
// unchecked.
template <typename T>
T* query(FUnknown* object, const Uid& iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface(reinterpret_cast<const char*>(iid.bytes), &result) != kResultOk)
        return nullptr;
    return static_cast<T*>(result);
}

} // namespace

Vst3Module::Vst3Module(const std::string& path) : library(path)
{
    if (!library.loaded())
        return;
    // Linux hosts call ModuleEntry with the handle, Windows hosts InitDll.
    if (PluginEntry entry = library.entry("ModuleEntry")) {
        // A false answer leaves factory null, so loaded() reports the failure.
        if (!reinterpret_cast<ModuleEntryProc>(reinterpret_cast<void*>(entry))(nullptr))
            return;
    } else if (PluginEntry init = library.entry("InitDll")) {
        if (!reinterpret_cast<InitProc>(reinterpret_cast<void*>(init))())
            return;
    }
    if (PluginEntry get = library.entry("GetPluginFactory"))
        factory = reinterpret_cast<GetFactoryProc>(reinterpret_cast<void*>(get))();
}

Vst3Module::~Vst3Module()
{
    // The factory is plug-in code, so its reference goes before the exit function shuts the module
    // down.
    if (factory)
        factory->release();
    if (PluginEntry exit = library.entry("ModuleExit"))
        reinterpret_cast<InitProc>(reinterpret_cast<void*>(exit))();
    else if (PluginEntry exitDll = library.entry("ExitDll"))
        reinterpret_cast<InitProc>(reinterpret_cast<void*>(exitDll))();
}

std::string Vst3Module::error() const
{
    // An open library without a factory has no system error text, hence the fixed words.
    return library.path() + ": " + (library.loaded() ? "no factory" : library.error());
}

std::string Vst3Module::defaultPath()
{
    return PluginLibrary::programFolder() + ZV_VST3_MODULE;
}

std::string Vst3Module::moduleOf(const std::string& path)
{
    std::error_code failed;
    // The error_code overload does not throw on a missing path; such a path is returned unchanged
    // and fails later, when it is loaded.
    if (!std::filesystem::is_directory(std::filesystem::u8path(path), failed))
        return path;
    // Inside the bundle: Contents/<architecture>/<name>.<extension> of this build.
    std::string inside = ZV_VST3_MODULE;
    // Drops the bundle's own folder name: "A.vst3/Contents/x/A.so" becomes "Contents/x/A.so".
    // Without a slash, find gives npos, npos + 1 wraps to 0 and the whole name stays.
    inside = inside.substr(inside.find('/') + 1);
    std::string folder = path;
    // Both "A.vst3" and "A.vst3/" then join to the inner path with a single slash.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder + "/" + inside;
}

tresult VST3_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Clamped to what is left: at position 6 of 10 bytes, a request for 8 gives 4. A zero or
    // negative request, or one at the end, gives 0 and still succeeds, so callers must look at the
    // count.
    std::size_t n = numBytes > 0 ? std::min<std::size_t>(numBytes, bytes.size() - position) : 0;
    if (n)
        std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult VST3_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Overwrites in place and grows only past the end: 5 bytes written at position 8 of 10 make
    // the size 13.
    if (bytes.size() < position + numBytes)
        bytes.resize(position + numBytes);
    std::memcpy(bytes.data() + position, buffer, numBytes);
    position += numBytes;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult VST3_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    // A mode that is neither current nor end counts from the start.
    int64 base = mode == kIBSeekCur ? static_cast<int64>(position) : mode == kIBSeekEnd ? bytes.size() : 0;
    int64 target = base + pos;
    // The end itself is allowed, one past it is not. This keeps the subtraction in read from
    // wrapping; a refused seek leaves position as it was.
    if (target < 0 || target > static_cast<int64>(bytes.size()))
        return kInvalidArgument;
    position = static_cast<std::size_t>(target);
    if (result)
        *result = target;
    return kResultOk;
}

tresult VST3_API MemoryStream::tell(int64* pos)
{
    if (pos)
        *pos = static_cast<int64>(position);
    return kResultOk;
}

tresult VST3_API ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= static_cast<int32>(points.size()))
        return kInvalidArgument;
    sampleOffset = points[index].first;
    value = points[index].second;
    return kResultOk;
}

tresult VST3_API ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Points keep the order of the calls and are not sorted by offset, so callers add them in
    // ascending time.
    points.push_back({sampleOffset, value});
    index = static_cast<int32>(points.size()) - 1;
    return kResultOk;
}

IParamValueQueue* VST3_API ParamChanges::getParameterData(int32 index)
{
    return index >= 0 && index < static_cast<int32>(queues.size()) ? queues[index].get() : nullptr;
}

IParamValueQueue* VST3_API ParamChanges::addParameterData(const ParamID& id, int32& index)
{
    // A known id gets its existing queue back, so a parameter never has two queues when they are
    // added here.
    for (std::size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->id == id) {
            index = static_cast<int32>(i);
            return queues[i].get();
        }
    queues.emplace_back(new ParamQueue);
    queues.back()->id = id;
    index = static_cast<int32>(queues.size()) - 1;
    return queues.back().get();
}

// Calling add(7, 0, 0.5) and then add(7, 64, 1.0) gives one queue for id 7 with two points.
void ParamChanges::add(ParamID id, int32 offset, double value)
{
    int32 index = 0, point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

const ParamQueue* ParamChanges::find(ParamID id) const
{
    for (const std::unique_ptr<ParamQueue>& queue : queues)
        if (queue->id == id)
            return queue.get();
    return nullptr;
}

tresult VST3_API RecordingHandler::beginEdit(ParamID id)
{
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({'b', id, 0.0});
    return kResultOk;
}

tresult VST3_API RecordingHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({'p', id, valueNormalized});
    return kResultOk;
}

tresult VST3_API RecordingHandler::endEdit(ParamID id)
{
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({'e', id, 0.0});
    return kResultOk;
}

tresult VST3_API RecordingHandler::restartComponent(int32 flags)
{
    std::lock_guard<std::mutex> guard(lock);
    // A restart concerns no single parameter, so id is 0; a double holds any 32-bit flag value
    // exactly.
    calls.push_back({'r', 0, static_cast<double>(flags)});
    return kResultOk;
}

std::vector<HandlerCall> RecordingHandler::take()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<HandlerCall> taken;
    // Swapping under the lock empties the record in one step, so a call arriving meanwhile lands
    // in this batch or the next and is not lost.
    taken.swap(calls);
    return taken;
}

tresult VST3_API HostFrame::queryInterface(const TUID iid, void** obj)
{
    // The two interfaces are separate bases at different addresses, so each needs its own cast
    // before the pointer becomes a void pointer. FUnknown is answered through IPlugFrame.
    if (sameUid(iid, FUnknown_iid) || sameUid(iid, IPlugFrame_iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (sameUid(iid, IRunLoop_iid))
        *obj = static_cast<IRunLoop*>(this);
    else {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

// Only counts the request; kResultFalse tells the plug-in that the size stays as it is.
tresult VST3_API HostFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    (void)view, (void)newSize;
    ++resizeRequests;
    return kResultFalse;
}

// Accepted but not stored: this run loop does not watch descriptors, so the handler is not called
// from here.
tresult VST3_API HostFrame::registerEventHandler(IEventHandler* handler, int fd)
{
    (void)handler, (void)fd;
    return kResultOk;
}

tresult VST3_API HostFrame::unregisterEventHandler(IEventHandler* handler)
{
    (void)handler;
    return kResultOk;
}

tresult VST3_API HostFrame::registerTimer(ITimerHandler* handler, uint64 milliseconds)
{
    (void)milliseconds;
    // The period is dropped, as time passes only when fireTimers is called.
    timers.push_back(handler);
    return kResultOk;
}

tresult VST3_API HostFrame::unregisterTimer(ITimerHandler* handler)
{
    timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
    return kResultOk;
}

void HostFrame::fireTimers()
{
    // Iterates over a copy, because onTimer may register or unregister a timer and so change the
    // vector during the loop.
    std::vector<ITimerHandler*> now = timers;
    for (ITimerHandler* timer : now)
        timer->onTimer();
}

Vst3Instance::Vst3Instance(Vst3Module& module)
{
    void* object = nullptr;
    PClassInfo info;
    // Takes the factory's first class, so index 0 has to be the component. On failure the pointers
    // stay null and ok() is false.
    if (!module.factory || module.factory->getClassInfo(0, &info) != kResultOk
        || module.factory->createInstance(info.cid, reinterpret_cast<const char*>(IComponent_iid.bytes), &object)
               != kResultOk)
        return;
    component = static_cast<IComponent*>(object);
    if (component->initialize(nullptr) != kResultOk)
        return;
    // Everything is queried from the component, so a plug-in whose controller is a separate class
    // ends with a null controller and fails ok().
    processor = query<IAudioProcessor>(component, IAudioProcessor_iid);
    controller = query<IEditController>(component, IEditController_iid);
    midiMapping = query<IMidiMapping>(component, IMidiMapping_iid);
    unitInfo = query<IUnitInfo>(component, IUnitInfo_iid);
    if (controller)
        controller->setComponentHandler(&handler);
}

Vst3Instance::~Vst3Instance()
{
    // Undoes start() in reverse, processing before activation.
    if (started) {
        processor->setProcessing(0);
        component->setActive(0);
    }
    // The handler is a member of this object, so the controller must let go of it first.
    if (controller)
        controller->setComponentHandler(nullptr);
    for (FUnknown* object : {static_cast<FUnknown*>(processor), static_cast<FUnknown*>(controller),
                             static_cast<FUnknown*>(midiMapping), static_cast<FUnknown*>(unitInfo)})
        if (object)
            object->release();
    // The component goes last: terminate comes after the other interfaces are released, and its
    // own reference after that.
    if (component) {
        component->terminate();
        component->release();
    }
}

bool Vst3Instance::start(double rate, int maxBlock)
{
    // Setup has to come before activation, as the plug-in learns the rate and largest block from
    // it.
    ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    if (processor->setupProcessing(setup) != kResultOk || component->setActive(1) != kResultOk)
        return false;
    // Set before setProcessing, so that a refusal there still gets the component deactivated by
    // the destructor.
    started = true;
    return processor->setProcessing(1) == kResultOk;
}

tresult Vst3Instance::process(float** inputs, float** outputs, int frames, ParamChanges* changes,
                              ParamChanges* outputChanges, uint64* silenceFlags)
{
    // Zeroed, so silenceFlags reads 0 unless the plug-in sets it. These structures live on the
    // stack and are valid only during the call.
    AudioBusBuffers in{}, out{};
    in.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.numChannels = 2;
    out.channelBuffers32 = outputs;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outputChanges;
    tresult result = processor->process(data);
    if (silenceFlags)
        *silenceFlags = out.silenceFlags;
    return result;
}

std::vector<unsigned char> Vst3Instance::state()
{
    MemoryStream stream;
    // A refusal gives an empty vector, which looks the same as an empty state.
    if (component->getState(&stream) != kResultOk)
        return {};
    return stream.bytes;
}

tresult Vst3Instance::setState(const std::vector<unsigned char>& bytes)
{
    MemoryStream stream;
    stream.bytes = bytes;
    tresult result = component->setState(&stream);
    // The component has moved the position, so without the rewind the controller would start
    // reading where the component stopped.
    stream.position = 0;
    if (result == kResultOk)
        result = controller->setComponentState(&stream);
    return result;
}

std::string Vst3Instance::paramText(ParamID id, double value)
{
    String128 text = {};
    if (controller->getParamStringByValue(id, value, text) != kResultOk)
        return "<none>";
    return toUtf8(text);
}

// Works unit by unit: anything outside ASCII becomes '?', and a character stored as two units
// becomes two of them.
std::string toUtf8(const TChar* text)
{
    std::string result;
    for (; *text; ++text)
        result.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return result;
}

// Widens each char to one unit without decoding, so it is meant for ASCII text.
std::u16string toUtf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
