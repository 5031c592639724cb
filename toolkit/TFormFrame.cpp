#include "toolkit/TForm.h"

// The form's outer bounds and its frame: what the windowing system says of
// the frame, when, and how the client area is fitted inside the outer size.

#include "toolkit/Dispatch.h"
#include "toolkit/TScreen.h"

#include <algorithm>
#include <climits>

// The pinned frame in tests; otherwise the window manager's answer, asked for
// while the window is unmapped. Where there is no way to ask, the frame is
// taken as none until the windowing system shows the window framed.
void TForm::LearnFrame()
{
    if (const auto pinned = Screen().WindowFrame()) {
        frame_ = *pinned;
        return;
    }
    if (const auto frame = window_->LearnFrame())
        frame_ = *frame;
}

void TForm::FrameFromWindowSystem()
{
    if (Screen().WindowFrame() || !window_->Shown())
        return;
    if (const auto frame = window_->ShownFrame())
        FrameChanged(*frame);
}

void TForm::FrameChanged(const TFrameMetrics& frame)
{
    const bool shown = window_->Shown();
    const bool firstFraming = shown && !frameSettled_;
    if (shown)
        frameSettled_ = true;
    if (frame == frame_)
        return;
    frame_ = frame;
    const bool normal = window_->State() == toolkit::WindowState::Normal;
    // The outer size the form was given is what the records and the
    // reference size describe: keep it while nothing else has sized the
    // window. Once the window is framed and shown, a new frame changes only
    // the outer size, which every pass then scales by.
    if ((!shown || firstFraming) && ownSize_ && normal) {
        // Where the form put itself is where the frame goes, as it would
        // have had the frame been known in time.
        const toolkit::Rect unframed = window_->ClientBounds();
        SetBounds(placedLeft_, placedTop_, outerWidth_, outerHeight_);
        if (shown) {
            unframedWidth_ = unframed.Width;
            unframedHeight_ = unframed.Height;
        }
        KeepInsideScreen();
        // What OnCreate recorded of the client area is out of date; it is
        // recorded again once the client area has its new size.
        reframePending_ = created_;
        ReframeIfSettled();
        return;
    }
    if (created_)
        RunResize();
}

void TForm::ReframeIfSettled()
{
    if (!reframePending_)
        return;
    if (!ownSize_) {
        reframePending_ = false;
        return;
    }
    const toolkit::Rect client = window_->ClientBounds();
    if (client.Width != clientWidth_ || client.Height != clientHeight_)
        return;
    reframePending_ = false;
    UpdateScrollRange();
    toolkit::dispatch([this] { ClientAreaReframed(); });
}

// The windowing system has the window's place and size: the user moves and
// sizes it. It places the client area; the frame goes around it.
int TForm::Left() const { return window_->ClientBounds().Left - frame_.Left; }

int TForm::Top() const { return window_->ClientBounds().Top - frame_.Top; }

int TForm::Width() const { return window_->ClientBounds().Width + frame_.Left + frame_.Right; }

int TForm::Height() const { return window_->ClientBounds().Height + frame_.Top + frame_.Bottom; }

void TForm::SetBounds(int left, int top, int width, int height)
{
    placedLeft_ = left;
    placedTop_ = top;
    outerWidth_ = width;
    outerHeight_ = height;
    FitClientToOuterSize();
    window_->SetClientBounds({left + frame_.Left, top + frame_.Top, clientWidth_, clientHeight_});
    // A hidden window hears of its new size only when it is shown.
    if (!window_->Shown())
        UpdateScrollRange();
}

void TForm::FitClientToOuterSize()
{
    clientWidth_ = std::max(outerWidth_ - frame_.Left - frame_.Right, 1);
    clientHeight_ = std::max(outerHeight_ - frame_.Top - frame_.Bottom, 1);
    ownSize_ = true;
}

void TForm::ResizeClient()
{
    FitClientToOuterSize();
    window_->ResizeClient(clientWidth_, clientHeight_);
    if (!window_->Shown())
        UpdateScrollRange();
}

// A window placed where its designed position puts it partly off the screen
// (a high-DPI screen has fewer logical pixels) is moved in, as far as its
// size lets it. Only once OnCreate has recorded the layout as designed is a
// window that cannot fit made as large as the screen's free area: the size
// change's pass then scales the whole layout into it, as it would for a
// user who had made the window that size.
void TForm::KeepInsideScreen()
{
    const toolkit::Rect designed{Left(), Top(), outerWidth_, outerHeight_};
    std::optional<toolkit::Rect> found;
    if (const auto pinned = Screen().FreeArea())
        found = toolkit::Rect{pinned->Left, pinned->Top, pinned->Width, pinned->Height};
    else
        found = window_->AvailableArea(designed);
    if (!found || found->Width <= 0 || found->Height <= 0)
        return;
    const toolkit::Rect area = *found;
    const int width = created_ ? std::min(outerWidth_, area.Width) : outerWidth_;
    const int height = created_ ? std::min(outerHeight_, area.Height) : outerHeight_;
    // A window larger than the area keeps its top left corner, and with it
    // the title bar, inside it.
    const int left = std::max(std::min(designed.Left, area.Left + area.Width - width), area.Left);
    const int top = std::max(std::min(designed.Top, area.Top + area.Height - height), area.Top);
    if (left != designed.Left || top != designed.Top || width != outerWidth_ || height != outerHeight_)
        SetBounds(left, top, width, height);
}
