// What the LV2 UI module asks of the plug-in instance it was given through instance access: the
// plug-in's own editor in the host's window, and a way to hear the editor's edits so that the
// host's control ports follow them. The UI module knows the instance only through this class.
#pragma once

// The UI's side: told of edits the editor makes, on the editor's thread.
class Lv2UiSink {
public:
    virtual ~Lv2UiSink() = default;
    virtual void parameterEdited(int index, float value) = 0;
    virtual void gestureChanged(int index, bool begins) = 0;
};

class Lv2EditorLink {
public:
    virtual ~Lv2EditorLink() = default;
    // Opens the editor as a child of the X11 window parent; false when it cannot.
    virtual bool openEditor(unsigned long parent) = 0;
    virtual void idleEditor() = 0;
    virtual void closeEditor() = 0;
    // The sink for the editor's edits, or null to stop hearing them.
    virtual void setUiSink(Lv2UiSink* sink) = 0;
};
