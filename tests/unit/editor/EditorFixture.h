// The real plug-in with its editor, a host that records the edits it hears, and the pictures the
// editor's drawing is checked against (decoded here, blended by the tests' own reference).
#pragma once

#include "BitmapCache.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "CMyAnimKnob.h"
#include "GUIEditor.h"
#include "MyZumvoce.h"
#include "ParamRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct HostEdit {
    VstInt32 opcode; // audioMasterBeginEdit, audioMasterAutomate or audioMasterEndEdit
    VstInt32 index;
    float value;
};

inline std::mutex& editsLock()
{
    static std::mutex lock;
    return lock;
}

inline std::vector<HostEdit>& hostEdits()
{
    static std::vector<HostEdit> edits;
    return edits;
}

inline VstIntPtr VSTCALLBACK editRecordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate || opcode == audioMasterEndEdit) {
        std::lock_guard<std::mutex> guard(editsLock());
        hostEdits().push_back(HostEdit{opcode, index, opt});
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline std::uint32_t over(std::uint32_t source, std::uint32_t destination)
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

inline std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(value));
    return text;
}

// The background (285) and the knob strip (274), decoded once for the whole test program.
inline const VSTGUI::CPixelBuffer& backgroundPicture()
{
    static VSTGUI::CPixelBuffer pixels = VSTGUI::CBitmap(285).getPixels();
    return pixels;
}

inline const VSTGUI::CPixelBuffer& stripPicture()
{
    static VSTGUI::CPixelBuffer pixels = VSTGUI::CBitmap(274).getPixels();
    return pixels;
}

// The editor's picture where nothing lies over the background: the background over opaque black.
inline std::uint32_t backgroundAt(int x, int y)
{
    return over(backgroundPicture().pixel(x, y), 0xFF000000u);
}

struct KnobPlace {
    int index;
    VSTGUI::CRect rect;
};
const KnobPlace kVisibleKnobs[] = {
    {4, VSTGUI::CRect(32, 48, 72, 88)},   // Sens
    {5, VSTGUI::CRect(96, 48, 136, 88)},  // Color
    {6, VSTGUI::CRect(184, 48, 224, 88)}, // Mix
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backgroundPicture();
        stripPicture();
        plugin = new MyZumvoce(&editRecordingHost);
        editor = static_cast<GUIEditor*>(plugin->getEditor());
        records = plugin->getRecords();
        clearEdits();
    }
    void TearDown() override
    {
        editor->close();
        delete plugin;
    }

    static void clearEdits()
    {
        std::lock_guard<std::mutex> guard(editsLock());
        hostEdits().clear();
    }
    static std::vector<HostEdit> takeEdits()
    {
        std::lock_guard<std::mutex> guard(editsLock());
        std::vector<HostEdit> taken;
        taken.swap(hostEdits());
        return taken;
    }

    VSTGUI::CFrame* frame() const { return editor->getFrame(); }
    CMyAnimKnob* knob(int index) const { return dynamic_cast<CMyAnimKnob*>(records[index].control); }

    // Opens the editor with these values on the visible knobs and draws it.
    void openWith(float sens, float color, float mix)
    {
        plugin->setParameter(4, sens);
        plugin->setParameter(5, color);
        plugin->setParameter(6, mix);
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        clearEdits();
    }

    // Whether the knob's rectangle of the picture shows that frame of the strip over the background.
    ::testing::AssertionResult showsFrame(const VSTGUI::CRect& rect, int frameIndex)
    {
        const VSTGUI::CPixelBuffer& picture = frame()->getPicture();
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                std::uint32_t expected = backgroundAt(x, y);
                if (frameIndex >= 0)
                    expected = over(stripPicture().pixel(x - rect.left, frameIndex * 40 + y - rect.top), expected);
                if (picture.pixel(x, y) != expected)
                    return ::testing::AssertionFailure()
                           << "frame " << frameIndex << ": pixel " << x << "," << y << " is "
                           << hex(picture.pixel(x, y)) << ", expected " << hex(expected);
            }
        return ::testing::AssertionSuccess();
    }

    MyZumvoce* plugin = nullptr;
    GUIEditor* editor = nullptr;
    ParamRecord* records = nullptr;
};
