// Linux: the host's run loop calls our timer handler on its user-interface thread.
#include "Vst3IdleTimer.h"

#include "Vst3View.h"

#include <atomic>

using namespace vst3;

struct Vst3IdleTimer::Impl final : public ITimerHandler {
    explicit Impl(Vst3View& view) : view(view) {}

    tresult VST3_API queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (sameUid(iid, FUnknown_iid) || sameUid(iid, ITimerHandler_iid)) {
            *obj = static_cast<ITimerHandler*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Owned by the timer object, not by the host's references.
    uint32 VST3_API addRef() override { return 1; }
    uint32 VST3_API release() override { return 1; }
    void VST3_API onTimer() override { view.idle(); }

    Vst3View& view;
    IRunLoop* loop = nullptr;
};

Vst3IdleTimer::Vst3IdleTimer(Vst3View& view) : view(view)
{}

Vst3IdleTimer::~Vst3IdleTimer()
{
    stop();
}

const char* Vst3IdleTimer::platformType()
{
    return kPlatformTypeX11EmbedWindowID;
}

void Vst3IdleTimer::start(IPlugFrame* frame)
{
    stop();
    if (frame == nullptr)
        return; // without a run loop the editor shows its picture but is not idled
    IRunLoop* loop = nullptr;
    if (frame->queryInterface(reinterpret_cast<const char*>(IRunLoop_iid.bytes), reinterpret_cast<void**>(&loop))
            != kResultOk
        || loop == nullptr)
        return;
    impl = new Impl(view);
    impl->loop = loop;
    if (loop->registerTimer(impl, 16) != kResultOk) {
        loop->release();
        delete impl;
        impl = nullptr;
    }
}

void Vst3IdleTimer::stop()
{
    if (impl == nullptr)
        return;
    impl->loop->unregisterTimer(impl);
    impl->loop->release();
    delete impl;
    impl = nullptr;
}
