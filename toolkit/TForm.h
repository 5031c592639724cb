#pragma once

#include "TControl.h"
#include "TFormDefinition.h"
#include "TScreen.h"

#include <map>
#include <memory>
#include <string>

// A top-level window. Width and Height are its outer size, frame included;
// the client area is the outer size less the frame that the windowing system
// reports (or that a pinned screen dictates). With AutoScroll set, scroll
// bars appear when controls reach beyond the client area, and the scroll
// range is brought up to date after the handler that moved them returns.
//
// Size changes from the windowing system reach OnResize, and only once
// OnCreate has run.
class TForm : public TControl {
public:
    using THandlerTable = std::map<std::string, TNotifyEvent>;

    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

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

    // Fires OnCreate; from then on size changes reach OnResize.
    void AfterConstruction();
    bool Created() const { return created_; }

    void Show();
    void Close();

    // Brings the scroll range and aligned controls up to date now, rather
    // than after the running handler returns.
    void UpdateScrollRange();

    // Toolkit use: the frame, the window's notifications.
    TFrameMetrics Frame() const;
    void WindowResized();
    void WindowShown();

protected:
    QWidget* ChildHost() const override;
    void ClientOrigin(int& x, int& y) const override;
    void ChildBoundsChanged(TControl& child) override;
    void ColorChanged() override;

private:
    void FitToScreen(int designPixelsPerInch, int designTextHeight);
    void AlignControls();
    void ScheduleScrollRangeUpdate();
    void RunResize();

    struct Widgets;
    std::unique_ptr<Widgets> w_;
    std::string caption_;
    int pixelsPerInch_ = 0;
    bool autoScroll_ = true;
    bool created_ = false;
    bool resizing_ = false;
    bool resizePending_ = false;
    bool rangeUpdatePending_ = false;
    int outerWidth_ = 0;
    int outerHeight_ = 0;
};
