#pragma once

#include "toolkit/TControl.h"
#include "toolkit/TFormDefinition.h"
#include "toolkit/TScreen.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A top-level window. Width and Height are its outer size, frame included;
// the client area is the outer size less the frame that the windowing system
// reports (or that a pinned screen dictates). With AutoScroll set, scroll
// bars appear when controls reach beyond the client area, and the scroll
// range is brought up to date after the handler that moved them returns.
//
// The frame is learned before the window is shown, so that the outer size is
// the one the form was given from the first frame on. A frame that arrives
// or changes later keeps that meaning: until the window is first framed, and
// while its size is still the one the form gave itself, the client area
// gives the frame its room back; after that, the client area stays and the
// outer size follows the frame.
//
// Size changes from the windowing system reach OnResize, and only once
// OnCreate has run.
class TForm : public TControl {
public:
    using THandlerTable = std::map<std::string, TNotifyEvent>;

    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    TOOLKIT_CLASS_INFO

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetBounds(int left, int top, int width, int height) override;

    int ClientWidth() const;
    int ClientHeight() const;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    // The form's own pixels-per-inch; 0 means the screen's.
    int PixelsPerInch() const;
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }

    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool autoScroll);

    TNotifyEvent OnCreate;
    TNotifyEvent OnResize;

    // Builds the form and its components from a definition, binds the named
    // handlers, and fits the result to the screen, as the class library does
    // when it loads a form. Fires nothing.
    void Load(const TFormDefinition& definition, const THandlerTable& handlers);

    // Fires OnCreate; from then on size changes reach OnResize. Then a window
    // larger than the screen's free area is made as large as that area: what
    // OnCreate recorded is the layout as designed, and the size change's
    // pass, when the window is shown, scales it into the window.
    void AfterConstruction();
    bool Created() const { return created_; }

    // The first show gives the focus to the first control in tab order.
    void Show();
    void Close();

    // The control that has the focus within the form, or null.
    TControl* ActiveControl() const;

    // Brings the scroll range and aligned controls up to date now, rather
    // than after the running handler returns.
    void UpdateScrollRange();

    // Toolkit use: the frame, the window's notifications. FrameChanged is
    // told every time the windowing system sets the frame, even to the value
    // it had: the first setting after the window is shown says it is framed.
    TFrameMetrics Frame() const { return frame_; }
    void FrameChanged(const TFrameMetrics& frame);
    void WindowResized();
    void WindowShown();
    // The user scrolled the client area.
    void WindowScrolled();

protected:
    // The frame was learnt only once the window was shown, after OnCreate:
    // the form has given it room inside the outer size it had, and a form
    // that recorded anything of its client area at creation records it again
    // here. What it raises is reported as a handler's error is.
    virtual void ClientAreaReframed() {}

    void ClientOrigin(int& x, int& y) const override;
    void ChildBoundsChanged(TControl& child) override;

private:
    void LearnFrame();
    void FitClientToOuterSize();
    void ResizeClient();
    void KeepInsideScreen();
    void ChainTabOrder();
    TControl* FirstInTabOrder() const;
    void FrameFromWindowSystem();
    void FitToScreen(int designPixelsPerInch, int designTextHeight);
    void AlignControls();
    void ScheduleScrollRangeUpdate();
    void RunResize();
    // Brackets a change of many controls at once with their peers'
    // BeginUpdate and EndUpdate.
    class HeldUpdates;
    // Runs the pass within held, or a hold of its own, which ends before
    // a failed pass's error box is shown.
    void RunResize(std::optional<HeldUpdates>& held);
    void ReframeIfSettled();

    toolkit::FormPeer* window_ = nullptr;
    std::string caption_;
    int pixelsPerInch_ = 0;
    bool autoScroll_ = true;
    bool created_ = false;
    bool resizing_ = false;
    bool resizePending_ = false;
    bool rangeUpdatePending_ = false;
    // The aligned controls in the order they were last stacked, each
    // alignment's nearest its edge first; kept while a pass runs.
    std::vector<const TControl*> alignedOrder_;
    bool shown_ = false;
    // The outer size the form last gave itself, and the client size that
    // made it with the frame then known; ownSize_ holds while the window
    // still has that size, and ends at the first size change from outside.
    int placedLeft_ = 0;
    int placedTop_ = 0;
    int outerWidth_ = 0;
    int outerHeight_ = 0;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool ownSize_ = true;
    TFrameMetrics frame_;
    bool frameSettled_ = false;
    bool reframePending_ = false;
    // The client size before a late framing, while a size change back to it
    // is taken as stale: until the first other size from outside.
    int unframedWidth_ = -1;
    int unframedHeight_ = -1;
    // What the last scroll range update gave: the scroll bars shown, and the
    // size of the scrolled area.
    bool horizontalBar_ = false;
    bool verticalBar_ = false;
    int scrolledWidth_ = 0;
    int scrolledHeight_ = 0;
    // The scroll position the controls' bounds last took account of.
    int scrollX_ = 0;
    int scrollY_ = 0;
};
