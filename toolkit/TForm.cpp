#include "toolkit/TForm.h"

#include "toolkit/FormLoading.h"
#include "toolkit/Dispatch.h"
#include "toolkit/TScreen.h"

#include <algorithm>
#include <climits>
#include <vector>

TForm::TForm(TComponent* AOwner) : TControl(AOwner)
{
    auto window = toolkit::createPeer(*this);
    window_ = window.get();
    SetPeer(std::move(window));
    if (const auto pinned = Screen().WindowFrame())
        frame_ = *pinned;
    ColorChanged();
    FontChanged();
}

TForm::~TForm()
{
    // The controls' windows live inside the form's; free them before it.
    DestroyComponents();
}

const TClassInfo& TForm::StaticClassInfo()
{
    static const TClassInfo info{"TForm",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoScroll", &info},
                                  {"BorderIcons", &info},
                                  {"BorderStyle", &info},
                                  {"Caption", &info},
                                  {"ClientHeight", &info},
                                  {"ClientWidth", &info},
                                  {"Color", &info},
                                  toolkit::fontProperty(&info),
                                  {"OldCreateOrder", &info},
                                  {"OnCreate", &info},
                                  {"OnResize", &info},
                                  {"PixelsPerInch", &info},
                                  {"Position", &info},
                                  {"Scaled", &info},
                                  {"TextHeight", &info}}};
    return info;
}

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
// (a high-DPI screen has fewer logical pixels) is moved in, and one that
// cannot fit is made as large as the screen's free area.
void TForm::KeepInsideScreen()
{
    const toolkit::Rect designed{Left(), Top(), outerWidth_, outerHeight_};
    const auto found = window_->AvailableArea(designed);
    if (!found || found->Width <= 0 || found->Height <= 0)
        return;
    const toolkit::Rect area = *found;
    const int width = std::min(outerWidth_, area.Width);
    const int height = std::min(outerHeight_, area.Height);
    const int left = std::clamp(designed.Left, area.Left, area.Left + area.Width - width);
    const int top = std::clamp(designed.Top, area.Top, area.Top + area.Height - height);
    if (left != designed.Left || top != designed.Top || width != outerWidth_ || height != outerHeight_)
        SetBounds(left, top, width, height);
}

int TForm::ClientWidth() const
{
    return std::max(window_->ClientBounds().Width - (verticalBar_ ? window_->ScrollBarExtent() : 0), 0);
}

int TForm::ClientHeight() const
{
    return std::max(window_->ClientBounds().Height - (horizontalBar_ ? window_->ScrollBarExtent() : 0), 0);
}

void TForm::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    window_->SetCaption(caption_);
}

int TForm::PixelsPerInch() const { return pixelsPerInch_ != 0 ? pixelsPerInch_ : Screen().PixelsPerInch(); }

void TForm::SetAutoScroll(bool autoScroll)
{
    if (autoScroll == autoScroll_)
        return;
    autoScroll_ = autoScroll;
    UpdateScrollRange();
}

void TForm::ClientOrigin(int& x, int& y) const
{
    x = scrollX_;
    y = scrollY_;
}

void TForm::WindowScrolled()
{
    int x = 0, y = 0;
    window_->ScrollPosition(x, y);
    if (x == scrollX_ && y == scrollY_)
        return;
    for (TControl* control : Controls())
        control->ScrolledBy(x - scrollX_, y - scrollY_);
    scrollX_ = x;
    scrollY_ = y;
    AlignControls();
}

void TForm::ChildBoundsChanged(TControl& child)
{
    if (child.Align() != TAlign::alNone)
        AlignControls();
    ScheduleScrollRangeUpdate();
}

// Aligned controls take the edges of the scrolled area, wherever it is
// scrolled to, as the class library lays them out: first those aligned to
// the top, then the bottom, the left and the right, each taking its edge of
// what the ones before left, and last those that fill the rest. Within one
// alignment the control nearest its edge goes first. Their bounds are set
// directly, so no change notice comes back from them.
void TForm::AlignControls()
{
    long long left = 0, top = 0, right = scrolledWidth_, bottom = scrolledHeight_;
    auto toInt = [](long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); };
    auto place = [&](TControl& control, long long x, long long y, long long width, long long height) {
        control.ApplyBounds(toInt(x - scrollX_), toInt(y - scrollY_), toInt(std::max(width, 0LL)),
                            toInt(std::max(height, 0LL)));
    };
    for (const TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        std::vector<TControl*> aligned;
        for (TControl* control : Controls()) {
            if (control->Align() == kind && control->Visible())
                aligned.push_back(control);
        }
        std::stable_sort(aligned.begin(), aligned.end(), [kind](const TControl* a, const TControl* b) {
            switch (kind) {
            case TAlign::alBottom: return a->Top() + 0LL + a->Height() > b->Top() + 0LL + b->Height();
            case TAlign::alLeft: return a->Left() < b->Left();
            case TAlign::alRight: return a->Left() + 0LL + a->Width() > b->Left() + 0LL + b->Width();
            default: return a->Top() < b->Top();
            }
        });
        for (TControl* control : aligned) {
            const long long width = control->Width(), height = control->Height();
            switch (kind) {
            case TAlign::alTop:
                place(*control, left, top, right - left, height);
                top += height;
                break;
            case TAlign::alBottom:
                place(*control, left, bottom - height, right - left, height);
                bottom -= height;
                break;
            case TAlign::alLeft:
                place(*control, left, top, width, bottom - top);
                left += width;
                break;
            case TAlign::alRight:
                place(*control, right - width, top, width, bottom - top);
                right -= width;
                break;
            default: place(*control, left, top, right - left, bottom - top); break;
            }
        }
    }
}

void TForm::ScheduleScrollRangeUpdate()
{
    if (rangeUpdatePending_)
        return;
    rangeUpdatePending_ = true;
    window_->Later([this] {
        rangeUpdatePending_ = false;
        UpdateScrollRange();
    });
}

// The scroll range covers the client area and every control that is not
// aligned; scroll bars show where the controls reach beyond the client area,
// each bar taking room that the other may then need too.
void TForm::UpdateScrollRange()
{
    // In the scrolled area's coordinates, and held within an int however
    // far a record put a control.
    long long right = 0, bottom = 0;
    for (const TControl* control : Controls()) {
        if (control->Align() != TAlign::alNone || !control->Visible())
            continue;
        right = std::max(right, static_cast<long long>(control->Left()) + scrollX_ + std::max(control->Width(), 0));
        bottom = std::max(bottom, static_cast<long long>(control->Top()) + scrollY_ + std::max(control->Height(), 0));
    }
    right = std::min<long long>(right, INT_MAX);
    bottom = std::min<long long>(bottom, INT_MAX);
    const toolkit::Rect client = window_->ClientBounds();
    const int windowWidth = client.Width;
    const int windowHeight = client.Height;
    const int bar = window_->ScrollBarExtent();
    bool horizontal = false, vertical = false;
    if (autoScroll_) {
        for (int pass = 0; pass < 2; ++pass) {
            horizontal = right > windowWidth - (vertical ? bar : 0);
            vertical = bottom > windowHeight - (horizontal ? bar : 0);
        }
    }
    const int clientWidth = windowWidth - (vertical ? bar : 0);
    const int clientHeight = windowHeight - (horizontal ? bar : 0);
    horizontalBar_ = horizontal;
    verticalBar_ = vertical;
    scrolledWidth_ = static_cast<int>(std::max<long long>(clientWidth, right));
    scrolledHeight_ = static_cast<int>(std::max<long long>(clientHeight, bottom));
    window_->SetScrollRange(horizontal, vertical, scrolledWidth_, scrolledHeight_);
    // A smaller range may have scrolled the area back.
    WindowScrolled();
    AlignControls();
}

void TForm::Load(const TFormDefinition& definition, const THandlerTable& handlers)
{
    SetName(definition.Name);
    SetCaption(definition.Caption);
    SetColor(definition.Color);
    Font().Assign(toolkit::fontFrom(definition.Font));
    SetPixelsPerInch(definition.PixelsPerInch);
    SetAutoScroll(definition.AutoScroll);
    LearnFrame();
    const auto& b = definition.Bounds;
    SetBounds(b.Left, b.Top, b.Width, b.Height);
    KeepInsideScreen();
    UpdateScrollRange();

    toolkit::loadComponents(*this, definition.Components, handlers);
    OnCreate = toolkit::findHandler(handlers, definition.OnCreate);
    OnResize = toolkit::findHandler(handlers, definition.OnResize);

    FitToScreen(definition.PixelsPerInch, definition.TextHeight);
    ChainTabOrder();
    UpdateScrollRange();
}

// Controls without a tab order (labels, shapes, the status bar) take no part.
TControl* TForm::FirstInTabOrder() const
{
    TControl* first = nullptr;
    for (TControl* control : Controls()) {
        if (control->TabOrder() < 0 || !control->Visible() || !control->Peer().TakesFocus())
            continue;
        if (!first || control->TabOrder() < first->TabOrder())
            first = control;
    }
    return first;
}

void TForm::ChainTabOrder()
{
    std::vector<TControl*> chain;
    for (TControl* control : Controls()) {
        if (control->TabOrder() >= 0)
            chain.push_back(control);
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<toolkit::ControlPeer*> peers;
    for (TControl* control : chain)
        peers.push_back(&control->Peer());
    window_->SetTabOrder(peers);
}

TControl* TForm::ActiveControl() const
{
    for (TControl* control : Controls()) {
        if (control->Peer().HasFocus())
            return control;
    }
    return nullptr;
}

void TForm::FitToScreen(int designPixelsPerInch, int designTextHeight)
{
    const int screenPixelsPerInch = Screen().PixelsPerInch();
    if (screenPixelsPerInch != designPixelsPerInch)
        Font().SetHeight(MulDiv(Font().Height(), screenPixelsPerInch, designPixelsPerInch));
    SetPixelsPerInch(screenPixelsPerInch);
    SetFontPixelsPerInch(screenPixelsPerInch);
    for (TControl* control : Controls())
        control->SetFontPixelsPerInch(screenPixelsPerInch);

    const int measured = Screen().TextHeight(Font());
    if (measured != designTextHeight) {
        for (TControl* control : Controls())
            control->ChangeScale(measured, designTextHeight);
    }
    for (TControl* control : Controls())
        control->AdjustSize();
    // The outer size is the definition's; nothing above changed it.
}

void TForm::AfterConstruction()
{
    if (created_)
        return;
    if (OnCreate)
        toolkit::dispatch([this] { OnCreate(this); });
    created_ = true;
}

void TForm::Show()
{
    if (!shown_) {
        shown_ = true;
        if (TControl* first = FirstInTabOrder())
            first->Peer().SetFocus();
    }
    window_->Show();
}

void TForm::Close() { window_->Close(); }

void TForm::WindowShown() { FrameFromWindowSystem(); }

void TForm::WindowResized()
{
    const toolkit::Rect client = window_->ClientBounds();
    // A Wayland compositor may send, just after the window was framed, a
    // size it chose before it saw the new one: the size the window had
    // unframed. That is no one's choice; the form keeps its own size. Any
    // other size from outside ends that: the user has the window now.
    const bool own = client.Width == clientWidth_ && client.Height == clientHeight_;
    if (ownSize_ && !own && client.Width == unframedWidth_ && client.Height == unframedHeight_ &&
        window_->State() == toolkit::WindowState::Normal) {
        window_->ResizeClient(clientWidth_, clientHeight_);
        return;
    }
    if (!own) {
        ownSize_ = false;
        unframedWidth_ = unframedHeight_ = -1;
    }
    FrameFromWindowSystem();
    UpdateScrollRange();
    if (!created_)
        return;
    RunResize();
    ReframeIfSettled();
}

// A size change that arrives while OnResize runs is remembered and run once
// the running pass is done, rather than nested inside it. The error box of a
// failed pass is shown after the pass is over: size changes that arrive
// while it is open (it runs an event loop of its own) get passes of their own.
void TForm::RunResize()
{
    if (resizing_) {
        resizePending_ = true;
        return;
    }
    do {
        resizePending_ = false;
        resizing_ = true;
        const std::exception_ptr error = OnResize ? toolkit::callHandler([this] { OnResize(this); }) : nullptr;
        resizing_ = false;
        toolkit::report(error);
    } while (resizePending_);
    ScheduleScrollRangeUpdate();
}
