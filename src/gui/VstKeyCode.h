// A key as hosts pass it with the editor key requests: a character, a virtual key code and
// modifier bits, with the interface's own numbering of both.
#pragma once

namespace VSTGUI {

struct VstKeyCode {
    int character = 0;          // ASCII, 0 for keys that are not characters
    unsigned char virt = 0;     // VstVirtualKey
    unsigned char modifier = 0; // VstModifierKey bits
};

enum VstVirtualKey {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
};

enum VstModifierKey {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

} // namespace VSTGUI
