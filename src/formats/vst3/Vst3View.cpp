/*
 * Passes the host's view calls on to the plug-in's editor and counts the references to the view.
 * attached opens the editor and then starts the timer, removed undoes both, and the open flag they
 * set decides whether wheel, keys and idle ticks reach the editor. The frame is handed to the
 * timer only in attached, so a timer that needs the host's run loop depends on setFrame having
 * been called before.
 */
#include "Vst3View.h"

#include "AEffEditor.h"
#include "PluginInfo.h"
#include "Vst3Effect.h"

#include <cstring>

using namespace vst3;

Vst3View::Vst3View(Vst3Effect* effect, AEffEditor* editor) : effect(effect), editor(editor), timer(*this)
{
    effect->addRef(); // the view keeps its plug-in alive
}

// Runs from release when the last reference goes. A view still attached is closed first, while
// editor and effect are usable, and viewClosed comes before the release because that release may
// end the plug-in's life.
Vst3View::~Vst3View()
{
    if (open)
        removed();
    setFrame(nullptr);
    effect->viewClosed(this);
    effect->release();
}

tresult VST3_API Vst3View::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (sameUid(iid, FUnknown_iid) || sameUid(iid, IPlugView_iid)) {
        *obj = static_cast<IPlugView*>(this);
        // The pointer handed out carries its own reference, which the caller gives back with
        // release.
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 VST3_API Vst3View::addRef()
{
    return references.fetch_add(1) + 1;
}

uint32 VST3_API Vst3View::release()
{
    // fetch_sub returns the count before the subtraction, so a previous 1 means this was the last
    // reference. The result is kept in a local because the member is gone after the delete.
    uint32 left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult VST3_API Vst3View::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, Vst3IdleTimer::platformType()) == 0 ? kResultTrue : kResultFalse;
}

tresult VST3_API Vst3View::attached(void* parent, FIDString type)
{
    if (open || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    // A false from open is not final: the attach still succeeds if the editor reports itself open
    // afterwards.
    if (!editor->open(parent) && !editor->isOpen())
        return kResultFalse;
    open = true;
    timer.start(frame);
    return kResultOk;
}

tresult VST3_API Vst3View::removed()
{
    if (!open)
        return kResultFalse;
    // The timer stops before the editor closes, so no tick can idle an editor that is being taken
    // down.
    timer.stop();
    editor->close();
    open = false;
    return kResultOk;
}

tresult VST3_API Vst3View::onWheel(float distance)
{
    return open && editor->onWheel(distance) ? kResultTrue : kResultFalse;
}

// VST 3's virtual key codes and modifier bits are those of the VST 2.4 key requests, in the same
// order: the editor gets them as a VST 2.4 host's effEditKeyDown would give them.
tresult VST3_API Vst3View::onKeyDown(char16_t key, int16 keyCode, int16 modifiers)
{
    // Only ASCII characters pass as they are: 'A' arrives as 65, while 233 becomes 0 and leaves
    // the editor just the key code and modifiers.
    return open && editor->onKeyDown(key < 128 ? static_cast<VstInt32>(key) : 0, keyCode, modifiers) ? kResultTrue
                                                                                                     : kResultFalse;
}

tresult VST3_API Vst3View::onKeyUp(char16_t key, int16 keyCode, int16 modifiers)
{
    return open && editor->onKeyUp(key < 128 ? static_cast<VstInt32>(key) : 0, keyCode, modifiers) ? kResultTrue
                                                                                                   : kResultFalse;
}

void Vst3View::size(ViewRect& rect)
{
    ERect* r = nullptr;
    if (editor->getRect(&r) && r) {
        // The origin is always 0, so callers can read right as the width and bottom as the height.
        rect = ViewRect{0, 0, r->right - r->left, r->bottom - r->top};
        return;
    }
    rect = ViewRect{0, 0, info::kEditorWidth, info::kEditorHeight};
}

tresult VST3_API Vst3View::getSize(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    size(*rect);
    return kResultOk;
}

tresult VST3_API Vst3View::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    ViewRect own;
    // Only the extents count, not the position: for a 400 x 300 editor, 100, 50, 500, 350 is
    // accepted.
    size(own);
    // A fixed-size editor: the host may only confirm the size it was given.
    return newSize->right - newSize->left == own.right && newSize->bottom - newSize->top == own.bottom ? kResultOk
                                                                                                       : kResultFalse;
}

tresult VST3_API Vst3View::onFocus(TBool state)
{
    (void)state;
    return kResultOk;
}

tresult VST3_API Vst3View::setFrame(IPlugFrame* newFrame)
{
    // The new frame is referenced before the old one is released, so setting the same frame again
    // cannot drop its last reference. Null just lets the old one go.
    if (newFrame)
        newFrame->addRef();
    if (frame)
        frame->release();
    frame = newFrame;
    return kResultOk;
}

tresult VST3_API Vst3View::canResize()
{
    return kResultFalse;
}

tresult VST3_API Vst3View::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    ViewRect own;
    size(own);
    // The corner stays and the far edges are rewritten: 10, 10, 900, 900 becomes 10, 10, 410, 310
    // for a 400 x 300 editor.
    rect->right = rect->left + own.right;
    rect->bottom = rect->top + own.bottom;
    return kResultTrue;
}

void Vst3View::idle()
{
    if (open)
        editor->idle();
}
