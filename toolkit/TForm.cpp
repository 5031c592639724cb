#include "toolkit/TForm.h"

#include "toolkit/FormLoading.h"
#include "toolkit/Dispatch.h"
#include "toolkit/TScreen.h"

#include <algorithm>
#include <climits>
#include <vector>

class TForm::HeldUpdates {
public:
    explicit HeldUpdates(const TForm& form)
    {
        for (TControl* control : form.Controls())
            Hold(*control);
    }
    ~HeldUpdates()
    {
        for (toolkit::ControlPeer* peer : held_)
            peer->EndUpdate();
    }
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;

    // A control made while the hold is open is held with the rest.
    void Hold(TControl& control)
    {
        control.Peer().BeginUpdate();
        held_.push_back(&control.Peer());
    }

private:
    std::vector<toolkit::ControlPeer*> held_;
};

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

TOOLKIT_CLASS_INFO_DEFINITION(TForm, TControl, {"AutoScroll"}, {"BorderIcons"}, {"BorderStyle"}, {"Caption"},
                              {"ClientHeight"}, {"ClientWidth"}, {"Color"}, toolkit::fontProperty(), {"OldCreateOrder"},
                              {"OnCreate"}, {"OnResize"}, {"PixelsPerInch"}, {"Position"}, {"Scaled"}, {"TextHeight"})

void TForm::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        window_->SetCaption(caption_);
}

int TForm::PixelsPerInch() const { return pixelsPerInch_ != 0 ? pixelsPerInch_ : Screen().PixelsPerInch(); }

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

    {
        // Loading and fitting set each control's bounds, fonts and content
        // one property at a time; their peers show the outcome once.
        HeldUpdates held(*this);
        toolkit::loadComponents(*this, definition.Components, handlers,
                                [&held](TControl& control) { held.Hold(control); });
        OnCreate = toolkit::findHandler(handlers, definition.OnCreate);
        OnResize = toolkit::findHandler(handlers, definition.OnResize);

        FitToScreen(definition.PixelsPerInch, definition.TextHeight);
        ChainTabOrder();
    }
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
    KeepInsideScreen();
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
    // The aligned controls, the pass and the scroll range each move
    // controls; their peers show where they end up, once.
    std::optional<HeldUpdates> held(std::in_place, *this);
    FrameFromWindowSystem();
    UpdateScrollRange();
    if (!created_)
        return;
    RunResize(held);
    ReframeIfSettled();
}

// A size change that arrives while OnResize runs is remembered and run once
// the running pass is done, rather than nested inside it. The error box of a
// failed pass is shown after the pass is over: size changes that arrive
// while it is open (it runs an event loop of its own) get passes of their own.
void TForm::RunResize()
{
    std::optional<HeldUpdates> held;
    RunResize(held);
}

void TForm::RunResize(std::optional<HeldUpdates>& held)
{
    if (resizing_) {
        resizePending_ = true;
        return;
    }
    do {
        resizePending_ = false;
        resizing_ = true;
        // The pass changes every control; their peers hold what they would
        // redo at each change until it is over.
        if (!held)
            held.emplace(*this);
        const std::exception_ptr error = OnResize ? toolkit::callHandler([this] { OnResize(this); }) : nullptr;
        // Now rather than later: the range follows where the pass put the
        // controls, and set after the window's frame it repaints the window.
        UpdateScrollRange();
        held.reset();
        resizing_ = false;
        toolkit::report(error);
    } while (resizePending_);
}
