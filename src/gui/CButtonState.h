// Mouse buttons and modifier keys as one bit set, the same on every back end.
#pragma once

namespace VSTGUI {

enum CButton : long {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};

constexpr long kMouseButtons = kLButton | kMButton | kRButton;
constexpr long kModifierKeys = kShift | kControl | kAlt;

// What a view answers to a mouse press: whether it wants the moves and the release that follow.
enum CMouseEventResult {
    kMouseEventNotHandled = 0,
    kMouseEventHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

} // namespace VSTGUI
