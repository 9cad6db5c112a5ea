/*
 * Runs plug-in instances against a recording callback. The callback is a plain static function, so
 * a registry shared by all hosts maps each AEffect to its TestHost, and a thread-local pointer
 * stands in while the entry function is still running. Each callback is recorded before it is
 * answered, and the record is read back through takeCalls or callsOf.
 */
#include "TestHost.h"

#include <cstring>
#include <map>

namespace {

// Which host an instance belongs to. During construction the instance may call back before its
// AEffect is known, so the host being opened on this thread answers then.
std::mutex registryLock;
std::map<AEffect*, TestHost*>& registry()
{
    static std::map<AEffect*, TestHost*> hosts;
    return hosts;
}
thread_local TestHost* opening = nullptr;

} // namespace

TestHost::TestHost() = default;

TestHost::~TestHost()
{
    close();
}

AEffect* TestHost::open(const PluginLibrary& library, const char* entryName)
{
    close();
    PluginEntry entry = library.entry(entryName);
    if (entry == nullptr)
        return nullptr;
    // Must be set before the entry runs, since the new instance is registered only after it has
    // returned.
    opening = this;
    AEffect* created = entry(&TestHost::callback);
    opening = nullptr;
    if (created != nullptr) {
        std::lock_guard<std::mutex> guard(registryLock);
        registry()[created] = this;
    }
    effect = created;
    return created;
}

void TestHost::close()
{
    if (effect == nullptr)
        return;
    // Still registered here, so callbacks made while closing reach this host. registryLock must
    // not be held yet: callback takes it too, and it is not recursive.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    std::lock_guard<std::mutex> guard(registryLock);
    registry().erase(effect);
    effect = nullptr;
}

VstIntPtr TestHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string TestHost::text(VstInt32 opcode, VstInt32 index)
{
    // Hosts give more room than the interface promises; a guard pattern shows overruns.
    char buffer[256];
    std::memset(buffer, 0x55, sizeof(buffer));
    buffer[0] = 0;
    dispatch(opcode, index, 0, buffer);
    // Ends the string at index 255 at the latest, even if the instance wrote no terminator.
    buffer[sizeof(buffer) - 1] = 0;
    return buffer;
}

std::vector<HostCall> TestHost::takeCalls()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<HostCall> taken;
    taken.swap(calls);
    return taken;
}

std::vector<HostCall> TestHost::callsOf(VstInt32 opcode) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<HostCall> found;
    for (const HostCall& call : calls)
        if (call.opcode == opcode)
            found.push_back(call);
    return found;
}

VstIntPtr VSTCALLBACK TestHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt)
{
    // The lock covers the lookup only; answer runs without it, so recording in one host does not
    // hold up the others.
    TestHost* host = nullptr;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto found = registry().find(effect);
        if (found != registry().end())
            host = found->second;
    }
    if (host == nullptr)
        host = opening;
    // No host is known, so nothing is recorded; only the version request gets a nonzero answer.
    if (host == nullptr)
        return opcode == audioMasterVersion ? 2400 : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr TestHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    (void)ptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(HostCall{opcode, index, value, opt});
    }
    switch (opcode) {
    case audioMasterVersion:
        return versionAnswer;
    case audioMasterGetSampleRate:
        // The fraction is cut off: 44100.0f is answered as 44100.
        return static_cast<VstIntPtr>(sampleRateAnswer);
    default:
        return 0;
    }
}
