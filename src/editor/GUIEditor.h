// The plug-in's editor: the background picture with one control per parameter record, laid out
// from the records alone. User changes become host-automated parameter changes; every parameter
// change, from whichever thread, is shown on its control.
#pragma once

#include "AEffGUIEditor.h"
#include "CControlListener.h"
#include "GuiSystem.h"

#include <atomic>

class AudioEffect;
struct ParamRecord;

namespace VSTGUI {
class CBitmap;
class CControl;
} // namespace VSTGUI

class GUIEditor : public VSTGUI::AEffGUIEditor, public VSTGUI::CControlListener {
public:
    // Registers itself as the plug-in's editor and starts GDI+; decodes nothing until the first
    // open, when the background is the PNG resource backgroundId. The editor reads and sets
    // parameters only through the plug-in's getParameter and setParameterAutomated, and lays out a
    // control for each of the `count` records.
    GUIEditor(AudioEffect* plugin, ParamRecord* records, int count, int backgroundId);
    ~GUIEditor() override;

    // False, with no frame, when the system refuses a window in that parent.
    bool open(void* ptr) override;
    void close() override;
    void idle() override;
    // Any thread: the control of that parameter takes the plug-in's stored value.
    void setParameter(VstInt32 index, float value) override;

    void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;

protected:
    // One control for the record, added to the frame.
    VSTGUI::CControl* makeControl(int index);

    AudioEffect* plugin;
    ParamRecord* paramRecords;
    int paramCount;
    int backgroundId; // PNG resource of the background, decoded at the first open
    VSTGUI::CBitmap* background; // from the first open on
    // Other threads read it in setParameter; see there for the hand-over with close.
    std::atomic<bool> opened;
    VSTGUI::GdiplusStartupInput gdiplusInput;
    VSTGUI::GdiplusToken gdiplusToken;

private:
    // setParameter calls between their test of `opened` and their last use of a control.
    std::atomic<int> controlsInUse;
};
