// The editor's window content: a background picture and the views above it, drawn into one
// in-memory picture that the back end's window shows as it is.
//
// The back end calls onMouseDown, onMouseMoved, onMouseUp, onWheel and onKeyDown/Up with the
// pointer in frame coordinates and the CButton bits held; without a window (headless), callers
// use the same operations directly. A press handled by a view makes it track the mouse: moves
// and the release go to it, wherever the pointer is, until all buttons are up.
#pragma once

#include "CButtonState.h"
#include "CPixelBuffer.h"
#include "CView.h"

#include <vector>

namespace VSTGUI {

class AEffGUIEditor;
class CPlatformWindow;

class CFrame : public CView {
public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override; // releases every view it holds

    // The frame takes over the caller's reference; views above earlier ones.
    bool addView(CView* view);
    bool addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
    bool removeView(CView* view);
    int getNbViews() const { return static_cast<int>(views.size()); }
    CView* getView(int index) const;

    // The whole frame into a context.
    void draw(CDrawContext* context) override;
    // That view at once (with what lies beneath and above it).
    void draw(CView* view);
    // Redraws every dirty view; the first call draws everything.
    void idle();

    // The picture as the window shows it, drawn completely at least once.
    const CPixelBuffer& getPicture();

    using CView::onKeyDown;
    using CView::onKeyUp;
    using CView::onMouseDown;
    using CView::onMouseMoved;
    using CView::onMouseUp;
    using CView::onWheel;
    CMouseEventResult onMouseDown(const CPoint& where, long buttons);
    CMouseEventResult onMouseMoved(const CPoint& where, long buttons);
    CMouseEventResult onMouseUp(const CPoint& where, long buttons);
    bool onWheel(const CPoint& where, float distance, long buttons);
    long onKeyDown(VstKeyCode& keyCode);
    long onKeyUp(VstKeyCode& keyCode);

    long getCurrentButtons() const { return currentButtons; }
    CPoint getCurrentMouseLocation() const { return mouseLocation; }
    bool isTracking() const { return mouseDownView != nullptr; }
    CView* getFocusView() const { return focusView; }
    void setFocusView(CView* view) { focusView = view; }
    // The topmost view taking the mouse at that point, or null.
    CView* getViewAt(const CPoint& where) const;

    AEffGUIEditor* getEditor() const { return pEditor; }
    void* getSystemWindow() const { return pSystemWindow; } // the parent window given
    CPlatformWindow* getPlatformWindow() const { return platformWindow; }
    // The system refused a window in the parent given: the frame has no window and is not shown.
    bool hasWindowFailed() const { return windowFailed; }

    bool isTypeOf(const char* className) const override;

private:
    // The picture, black, if there is none yet.
    void makePicture();
    // Background and all views within rect, anew.
    void drawRect(const CRect& rect);
    // The rect grown until no view lies only partly inside it, so no view is drawn in part.
    CRect coverViews(CRect rect) const;

    AEffGUIEditor* pEditor;
    void* pSystemWindow;
    CPlatformWindow* platformWindow = nullptr;
    bool windowFailed = false;
    CPixelBuffer picture; // empty until the first drawing
    bool drawnOnce = false;
    std::vector<CView*> views;
    CView* mouseDownView = nullptr;
    CView* focusView = nullptr;
    long currentButtons = 0;
    CPoint mouseLocation;
};

} // namespace VSTGUI
