#include "toolkit/TForm.h"

#include "toolkit/FormLoading.h"
#include "toolkit/QtBridge.h"
#include "toolkit/Dispatch.h"
#include "toolkit/TScreen.h"
#include "toolkit/X11FrameExtents.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <vector>

namespace {

class FormWindow final : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    void resizeEvent(QResizeEvent*) override { form_.WindowResized(); }
    void showEvent(QShowEvent*) override { form_.WindowShown(); }

private:
    TForm& form_;
};

}  // namespace

// How long a start waits for the window manager to say what frame it will
// give the window. Window managers answer in a few milliseconds; one that
// does not answer in time is heard later, and the frame is fitted then.
constexpr std::chrono::milliseconds kFrameAnswerWait{250};

struct TForm::Widgets {
    QScrollArea* scroller = nullptr;
    QWidget* canvas = nullptr;
    std::unique_ptr<X11FrameExtents> frameExtents;
};

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new FormWindow(*this)), w_(std::make_unique<Widgets>())
{
    w_->scroller = new QScrollArea(Widget());
    w_->scroller->setFrameShape(QFrame::NoFrame);
    w_->scroller->setWidgetResizable(false);
    w_->scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w_->scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w_->canvas = new QWidget;
    w_->canvas->setAutoFillBackground(false);
    w_->scroller->setWidget(w_->canvas);
    w_->scroller->viewport()->setAutoFillBackground(false);
    // Scrolling moves the controls in client coordinates, and so the aligned
    // ones with them; keep those on their edge.
    for (QScrollBar* bar : {w_->scroller->horizontalScrollBar(), w_->scroller->verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, Widget(), [this] { AlignControls(); });
    Widget()->setAutoFillBackground(true);
    if (const auto pinned = Screen().WindowFrame())
        frame_ = *pinned;
    ColorChanged();
    FontChanged();
}

TForm::~TForm()
{
    // The controls' widgets live inside the window; free them before it.
    DestroyComponents();
}

const TClassInfo& TForm::StaticClassInfo()
{
    static const TClassInfo info{"TForm",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoScroll", &info}, {"BorderIcons", &info}, {"BorderStyle", &info},
                                  {"Caption", &info}, {"ClientHeight", &info}, {"ClientWidth", &info},
                                  {"Color", &info}, toolkit::fontProperty(&info), {"OldCreateOrder", &info},
                                  {"OnCreate", &info}, {"OnResize", &info}, {"PixelsPerInch", &info},
                                  {"Position", &info}, {"Scaled", &info}, {"TextHeight", &info}}};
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
    w_->frameExtents =
        X11FrameExtents::Attach(*Widget(), [this](const TFrameMetrics& frame) { FrameChanged(frame); });
    if (!w_->frameExtents)
        return;
    if (const auto frame = w_->frameExtents->Request(kFrameAnswerWait))
        frame_ = *frame;
}

void TForm::FrameFromWindowSystem()
{
    if (w_->frameExtents || Screen().WindowFrame() || !Widget()->isVisible())
        return;
    const QRect outer = Widget()->frameGeometry();
    const QRect inner = Widget()->geometry();
    FrameChanged({inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom()});
}

void TForm::FrameChanged(const TFrameMetrics& frame)
{
    const bool shown = Widget()->isVisible();
    const bool firstFraming = shown && !frameSettled_;
    if (shown)
        frameSettled_ = true;
    if (frame == frame_)
        return;
    frame_ = frame;
    const Qt::WindowStates states = Widget()->windowState();
    const bool normal = !(states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // The outer size the form was given is what the records and the
    // reference size describe: keep it while nothing else has sized the
    // window. Once the window is framed and shown, a new frame changes only
    // the outer size, which every pass then scales by.
    if ((!shown || firstFraming) && ownSize_ && normal) {
        ResizeClient();
        return;
    }
    if (created_)
        RunResize();
}

int TForm::Left() const { return Widget()->geometry().x() - frame_.Left; }

int TForm::Top() const { return Widget()->geometry().y() - frame_.Top; }

int TForm::Width() const
{
    const TFrameMetrics frame = Frame();
    return Widget()->width() + frame.Left + frame.Right;
}

int TForm::Height() const
{
    const TFrameMetrics frame = Frame();
    return Widget()->height() + frame.Top + frame.Bottom;
}

// Qt places a top-level's client area; the frame the window manager adds
// goes around it, so the client is put where the frame leaves it.
void TForm::SetBounds(int left, int top, int width, int height)
{
    outerWidth_ = width;
    outerHeight_ = height;
    FitClientToOuterSize();
    Widget()->setGeometry(left + frame_.Left, top + frame_.Top, clientWidth_, clientHeight_);
    // A hidden window hears of its new size only when it is shown.
    if (!Widget()->isVisible())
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
    Widget()->resize(clientWidth_, clientHeight_);
    if (!Widget()->isVisible())
        UpdateScrollRange();
}

// A window placed where its designed position puts it partly off the screen
// (a high-DPI screen has fewer logical pixels) is moved in, and one that
// cannot fit is made as large as the screen's free area.
void TForm::KeepInsideScreen()
{
    const QRect designed(Left(), Top(), outerWidth_, outerHeight_);
    QScreen* screen = QGuiApplication::screenAt(designed.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const int width = std::min(outerWidth_, area.width());
    const int height = std::min(outerHeight_, area.height());
    const int left = std::clamp(designed.x(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(designed.y(), area.top(), area.top() + area.height() - height);
    if (left != designed.x() || top != designed.y() || width != outerWidth_ || height != outerHeight_)
        SetBounds(left, top, width, height);
}

int TForm::ClientWidth() const { return w_->scroller->viewport()->width(); }

int TForm::ClientHeight() const { return w_->scroller->viewport()->height(); }

void TForm::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Widget()->setWindowTitle(toolkit::toQString(caption_));
}

int TForm::PixelsPerInch() const { return pixelsPerInch_ != 0 ? pixelsPerInch_ : Screen().PixelsPerInch(); }

void TForm::SetAutoScroll(bool autoScroll)
{
    if (autoScroll == autoScroll_)
        return;
    autoScroll_ = autoScroll;
    UpdateScrollRange();
}

QWidget* TForm::ChildHost() const { return w_->canvas; }

void TForm::ClientOrigin(int& x, int& y) const
{
    x = w_->scroller->horizontalScrollBar()->value();
    y = w_->scroller->verticalScrollBar()->value();
}

void TForm::ColorChanged()
{
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, toolkit::toQColor(Color()));
    Widget()->setPalette(palette);
}

void TForm::ChildBoundsChanged(TControl& child)
{
    if (child.Align() != TAlign::alNone)
        AlignControls();
    ScheduleScrollRangeUpdate();
}

// Only bottom alignment is laid out: it is the one the program's controls use.
// The widgets are placed directly, so no change notice comes back from them.
void TForm::AlignControls()
{
    for (TControl* control : Controls()) {
        if (control->Align() != TAlign::alBottom || !control->Visible())
            continue;
        const int height = control->Height();
        control->Widget()->setGeometry(0, w_->canvas->height() - height, w_->canvas->width(), height);
    }
}

void TForm::ScheduleScrollRangeUpdate()
{
    if (rangeUpdatePending_)
        return;
    rangeUpdatePending_ = true;
    QTimer::singleShot(0, Widget(), [this] {
        rangeUpdatePending_ = false;
        UpdateScrollRange();
    });
}

// The scroll range covers the client area and every control that is not
// aligned; scroll bars show where the controls reach beyond the client area,
// each bar taking room that the other may then need too.
void TForm::UpdateScrollRange()
{
    int right = 0, bottom = 0;
    for (const TControl* control : Controls()) {
        if (control->Align() != TAlign::alNone || !control->Visible())
            continue;
        const QRect area = control->Widget()->geometry();
        right = std::max(right, area.x() + area.width());
        bottom = std::max(bottom, area.y() + area.height());
    }
    const int windowWidth = Widget()->width();
    const int windowHeight = Widget()->height();
    const int bar = w_->scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool horizontal = false, vertical = false;
    if (autoScroll_) {
        for (int pass = 0; pass < 2; ++pass) {
            horizontal = right > windowWidth - (vertical ? bar : 0);
            vertical = bottom > windowHeight - (horizontal ? bar : 0);
        }
    }
    const int clientWidth = windowWidth - (vertical ? bar : 0);
    const int clientHeight = windowHeight - (horizontal ? bar : 0);
    w_->scroller->setGeometry(0, 0, windowWidth, windowHeight);
    w_->scroller->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w_->scroller->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w_->canvas->resize(std::max(clientWidth, right), std::max(clientHeight, bottom));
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
        if (control->TabOrder() < 0 || !control->Visible() || control->Widget()->focusPolicy() == Qt::NoFocus)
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
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
}

TControl* TForm::ActiveControl() const
{
    const QWidget* focus = Widget()->focusWidget();
    if (!focus)
        return nullptr;
    for (TControl* control : Controls()) {
        if (control->Widget() == focus || control->Widget()->isAncestorOf(focus))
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
            first->Widget()->setFocus(Qt::OtherFocusReason);
    }
    Widget()->show();
}

void TForm::Close() { Widget()->close(); }

void TForm::WindowShown() { FrameFromWindowSystem(); }

void TForm::WindowResized()
{
    if (Widget()->width() != clientWidth_ || Widget()->height() != clientHeight_)
        ownSize_ = false;
    FrameFromWindowSystem();
    UpdateScrollRange();
    if (!created_)
        return;
    RunResize();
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
