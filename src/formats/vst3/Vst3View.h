// The editor in the host's window: the plug-in's own AEffEditor opened on the parent the host
// hands to attached, at its fixed size, with idle driven by a timer (the host's run loop on Linux,
// our own on Windows).
#pragma once

#include "Vst3IdleTimer.h"
#include "Vst3Interfaces.h"

#include <atomic>

class AEffEditor;
class Vst3Effect;

class Vst3View final : public vst3::IPlugView {
public:
    Vst3View(Vst3Effect* effect, AEffEditor* editor);
    Vst3View(const Vst3View&) = delete;
    Vst3View& operator=(const Vst3View&) = delete;

    vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_API addRef() override;
    vst3::uint32 VST3_API release() override;

    vst3::tresult VST3_API isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult VST3_API attached(void* parent, vst3::FIDString type) override;
    vst3::tresult VST3_API removed() override;
    vst3::tresult VST3_API onWheel(float distance) override;
    vst3::tresult VST3_API onKeyDown(char16_t key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult VST3_API onKeyUp(char16_t key, vst3::int16 keyCode, vst3::int16 modifiers) override;
    vst3::tresult VST3_API getSize(vst3::ViewRect* size) override;
    vst3::tresult VST3_API onSize(vst3::ViewRect* newSize) override;
    vst3::tresult VST3_API onFocus(vst3::TBool state) override;
    vst3::tresult VST3_API setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult VST3_API canResize() override;
    vst3::tresult VST3_API checkSizeConstraint(vst3::ViewRect* rect) override;

    // The timer's tick: the editor's idle, as a VST 2.4 host's effEditIdle.
    void idle();

private:
    ~Vst3View();
    void size(vst3::ViewRect& rect);

    std::atomic<vst3::uint32> references{1};
    Vst3Effect* effect;
    AEffEditor* editor;
    vst3::IPlugFrame* frame = nullptr;
    bool open = false;
    Vst3IdleTimer timer;
};
