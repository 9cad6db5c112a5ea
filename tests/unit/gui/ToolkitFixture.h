// What the toolkit tests share: a plug-in base object whose host records begin/end edits and
// automation, an editor base with a frame, a listener that records value changes, and the
// reference blend that drawings are checked against.
#pragma once

#include "AEffGUIEditor.h"
#include "AudioEffect.h"
#include "CControl.h"
#include "CControlListener.h"
#include "CFrame.h"
#include "GuiSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct RecordedCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

inline std::vector<RecordedCall>& recordedCalls()
{
    static std::vector<RecordedCall> calls;
    return calls;
}

inline VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode != audioMasterIdle)
        recordedCalls().push_back(RecordedCall{opcode, index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct RecordingListener : VSTGUI::CControlListener {
    void valueChanged(VSTGUI::CDrawContext*, VSTGUI::CControl* control) override
    {
        values.push_back(control->getValue());
    }
    long controlModifierClicked(VSTGUI::CDrawContext*, VSTGUI::CControl*, long) override { return takeModifierClicks; }

    std::vector<float> values;
    long takeModifierClicks = 0;
};

// Straight-alpha "over", rounded to nearest, computed independently of the toolkit's integers.
inline std::uint32_t referenceOver(std::uint32_t source, std::uint32_t destination)
{
    double a = static_cast<double>(source >> 24) / 255.0;
    auto channel = [&](int shift) {
        double s = static_cast<double>((source >> shift) & 0xFF),
               d = static_cast<double>((destination >> shift) & 0xFF);
        return static_cast<std::uint32_t>(std::lround(s * a + d * (1.0 - a))) << shift;
    };
    std::uint32_t alpha =
        static_cast<std::uint32_t>(std::lround(255.0 * a + static_cast<double>(destination >> 24) * (1.0 - a)));
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

// GDI+ runs for the whole test program, as the editor would keep it running (no-op elsewhere).
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { VSTGUI::startGdiplus(input, &token); }
    void TearDown() override { VSTGUI::stopGdiplus(token); }

private:
    VSTGUI::GdiplusStartupInput input;
    VSTGUI::GdiplusToken token = 0;
};

// An editor base on a plug-in base object, and a frame of 100 x 80 without a window.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recordedCalls().clear();
        effect = new AudioEffect(&recordingHost, 1, 8);
        editor = new VSTGUI::AEffGUIEditor(effect); // owned by the effect from now on
        editor->setKnobMode(VSTGUI::kLinearMode);
        frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 100, 80), nullptr, editor);
    }
    void TearDown() override
    {
        if (frame != nullptr)
            frame->forget();
        delete effect;
        recordedCalls().clear();
    }

    AudioEffect* effect = nullptr;
    VSTGUI::AEffGUIEditor* editor = nullptr;
    VSTGUI::CFrame* frame = nullptr;
    RecordingListener listener;
};
