/*
 * Describes the module's single class to a host and builds instances of it. A host asks for the
 * class count, reads index 0 through whichever of the three class-info calls it knows, and passes
 * the class ID from there to createInstance. The three calls fill their records from the same
 * constants, so a changed name or version reaches each form that carries it. createInstance builds
 * a Vst3Effect, checks that its core exists and hands out the interface asked for. The factory
 * itself is one static object without data members.
 */
#include "Vst3Factory.h"

#include "PluginInfo.h"
#include "Vst3Effect.h"
#include "Vst3Ids.h"
#include "Vst3Strings.h"

#include <cstring>
#include <new>

using namespace vst3;

namespace {

constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx";
constexpr const char* kSdkVersion = "VST 3.7.9";

} // namespace

Vst3Factory& Vst3Factory::instance()
{
    static Vst3Factory factory;
    return factory;
}

tresult VST3_API Vst3Factory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // The four interfaces form one line of inheritance, so the same pointer serves for any of
    // them. No reference is added here because the factory's addRef and release merely answer 1.
    if (sameUid(iid, FUnknown_iid) || sameUid(iid, IPluginFactory_iid) || sameUid(iid, IPluginFactory2_iid)
        || sameUid(iid, IPluginFactory3_iid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 VST3_API Vst3Factory::addRef()
{
    return 1;
}

uint32 VST3_API Vst3Factory::release()
{
    return 1;
}

tresult VST3_API Vst3Factory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    // Clears the record first, so the url and email fields that aren't set below reach the host as
    // empty strings.
    std::memset(info, 0, sizeof(*info));
    vst3text::copy(info->vendor, info::kVendor, sizeof(info->vendor));
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

int32 VST3_API Vst3Factory::countClasses()
{
    return 1;
}

tresult VST3_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, vst3ids::kEffectClass.bytes, 16);
    info->cardinality = kManyInstances;
    vst3text::copy(info->category, kCategory, sizeof(info->category));
    vst3text::copy(info->name, info::kName, sizeof(info->name));
    return kResultOk;
}

tresult VST3_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, vst3ids::kEffectClass.bytes, 16);
    info->cardinality = kManyInstances;
    vst3text::copy(info->category, kCategory, sizeof(info->category));
    vst3text::copy(info->name, info::kName, sizeof(info->name));
    vst3text::copy(info->subCategories, kSubCategories, sizeof(info->subCategories));
    vst3text::copy(info->vendor, info::kVendor, sizeof(info->vendor));
    vst3text::copy(info->version, ZV_VERSION, sizeof(info->version));
    vst3text::copy(info->sdkVersion, kSdkVersion, sizeof(info->sdkVersion));
    return kResultOk;
}

tresult VST3_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, vst3ids::kEffectClass.bytes, 16);
    info->cardinality = kManyInstances;
    vst3text::copy(info->category, kCategory, sizeof(info->category));
    // The limit counts characters here. name is char16_t[64], so sizeof would give 128 and let the
    // copy run past the field.
    vst3text::copy(info->name, info::kName, 64);
    vst3text::copy(info->subCategories, kSubCategories, sizeof(info->subCategories));
    vst3text::copy(info->vendor, info::kVendor, 64);
    vst3text::copy(info->version, ZV_VERSION, 64);
    vst3text::copy(info->sdkVersion, kSdkVersion, 64);
    return kResultOk;
}

tresult VST3_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr || !sameUid(cid, vst3ids::kEffectClass))
        return kNoInterface;
    Vst3Effect* effect = new (std::nothrow) Vst3Effect;
    if (effect == nullptr)
        return kOutOfMemory;
    if (!effect->valid()) {
        effect->release();
        return kOutOfMemory;
    }
    // The new effect starts with one reference. If iid is known, queryInterface makes it two and
    // the release below leaves the host's one; if not, the release drops the count from one to
    // zero and the error goes back to the host.
    tresult result = effect->queryInterface(iid, obj);
    effect->release(); // the caller's reference is the one queryInterface added
    return result;
}

tresult VST3_API Vst3Factory::setHostContext(FUnknown* context)
{
    (void)context;
    return kResultOk;
}
