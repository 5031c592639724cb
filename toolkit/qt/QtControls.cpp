/*
 * Gives each toolkit control its Qt widget. QtPeer sets a widget's parent, geometry, visibility,
 * font and name. While an update is open, it holds back only the most recent bounds. The peers
 * feed values in both directions. ContentChanged copies the control's state into the widget, and
 * connected signals send user input back to the control. Shapes and the status bar are painted by
 * their own widgets. When the painter is scaled, they paint on device pixels. The status bar also
 * describes its panels to assistive technology through PartsAccessible.
 */
#include "toolkit/qt/QtPeer.h"

#include "toolkit/TButton.h"
#include "toolkit/TEdit.h"
#include "toolkit/TLabel.h"
#include "toolkit/TMemo.h"
#include "toolkit/TPanel.h"
#include "toolkit/TRadioButton.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/qt/CrispStyle.h"
#include "toolkit/qt/DevicePixels.h"
#include "toolkit/qt/QtAccessibility.h"
#include "toolkit/qt/QtBridge.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <algorithm>

namespace toolkit::qt {

void QtPeer::SetParent(ControlPeer* parent)
{
    // The dynamic_cast to a reference throws std::bad_cast for a parent peer that is not a
    // QtWidgets. A null parent detaches the widget.
    auto* host = parent ? dynamic_cast<QtWidgets&>(*parent).ChildHost() : nullptr;
    widget_->setParent(host);
}

void QtPeer::SetBounds(const Rect& bounds)
{
    // While updating_ is above zero, only the last bounds are kept. EndUpdate applies them once
    // its decrement brings the count to zero.
    if (updating_ > 0)
        heldBounds_ = bounds;
    else
        ApplyBounds(bounds);
}

void QtPeer::EndUpdate()
{
    if (--updating_ > 0 || !heldBounds_)
        return;
    const Rect bounds = *heldBounds_;
    heldBounds_.reset();
    ApplyBounds(bounds);
}

void QtPeer::ApplyBounds(const Rect& bounds)
{
    // Each value is clamped for Qt. Example: a width of 100000 becomes 32767, a negative height
    // becomes 0, and a left of -50000 becomes -32767.
    widget_->setGeometry(shownCoordinate(bounds.Left), shownCoordinate(bounds.Top), shownExtent(bounds.Width),
                         shownExtent(bounds.Height));
}

void QtPeer::SetVisible(bool visible)
{
    // A widget without a parent would become a window of its own.
    if (widget_->parentWidget() || !visible)
        widget_->setVisible(visible);
}

void QtPeer::SetFont(const TFont& font)
{
    // The font's colour goes into three palette roles so that labels, buttons and editors all draw
    // their text in it.
    widget_->setFont(toQFont(font));
    QPalette palette = widget_->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, toQColor(font.Color()));
    widget_->setPalette(palette);
}

void QtPeer::SetName(const std::string& name)
{
    widget_->setObjectName(toQString(name));
    // Controls whose text names them (labels, buttons, radio buttons, panels) leave their
    // accessible name to Qt. Every other control uses its name.
    if (!NamedByItsText())
        widget_->setAccessibleName(toQString(name));
}

bool QtPeer::TakesFocus() const { return widget_->focusPolicy() != Qt::NoFocus; }

void QtPeer::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

bool QtPeer::HasFocus() const
{
    const QWidget* focus = widget_->window()->focusWidget();
    // Focus on any descendant counts too.
    return focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

QWidget* widgetOf(const ControlPeer& peer) { return dynamic_cast<const QtWidgets&>(peer).Widget(); }

QWidget* widgetOf(const TControl& control) { return widgetOf(control.Peer()); }

namespace {

// The window colour of a widget that fills its background.
void fillWith(QWidget* widget, TColor color)
{
    // Sets only the Window role. It is painted only by a widget that fills its background, as the
    // panel does.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    widget->setPalette(palette);
}

class LabelPeer final : public QtPeer {
public:
    explicit LabelPeer(const TLabel& label) : QtPeer(new QLabel), label_(label)
    {
        // Caption text starts at the top-left corner, not centred vertically as QLabel places it
        // by default.
        face()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    void ContentChanged() override { face()->setText(toQString(label_.Caption())); }

protected:
    bool NamedByItsText() const override { return true; }

private:
    QLabel* face() const { return static_cast<QLabel*>(Widget()); }
    const TLabel& label_;
};

class ButtonPeer final : public QtPeer {
public:
    explicit ButtonPeer(TButton& button) : QtPeer(new QPushButton), button_(button)
    {
        useCrispStyle(Widget());
        // Each click, whether by mouse or by keyboard, reaches the control's Click.
        QObject::connect(face(), &QPushButton::clicked, [this] { button_.Click(); });
    }
    void ContentChanged() override { face()->setText(toQString(button_.Caption())); }

protected:
    bool NamedByItsText() const override { return true; }

private:
    QPushButton* face() const { return static_cast<QPushButton*>(Widget()); }
    TButton& button_;
};

// What the user types goes back to the control, which then has the text.
class EditPeer final : public QtPeer {
public:
    explicit EditPeer(TEdit& edit) : QtPeer(new QLineEdit), edit_(edit)
    {
        useCrispStyle(Widget());
        // textEdited fires only for the user's edits, not for setText. The text ContentChanged
        // sets is therefore not sent back.
        QObject::connect(line(), &QLineEdit::textEdited,
                         [this](const QString& text) { edit_.SetText(text.toStdString()); });
    }
    void ContentChanged() override
    {
        const QString text = toQString(edit_.Text());
        // The comparison skips setText when nothing changed, which would otherwise reset the
        // cursor and any selection.
        if (line()->text() != text)
            line()->setText(text);
    }

private:
    QLineEdit* line() const { return static_cast<QLineEdit*>(Widget()); }
    TEdit& edit_;
};

class MemoPeer final : public QtPeer {
public:
    explicit MemoPeer(TMemo& memo) : QtPeer(new QPlainTextEdit), memo_(memo)
    {
        useCrispStyle(Widget());
        useCrispStyle(editor()->horizontalScrollBar());
        useCrispStyle(editor()->verticalScrollBar());
        // Tab inserts a tab only when the control wants tabs; otherwise it moves the focus.
        editor()->setTabChangesFocus(!memo_.WantTabs());
        // textChanged also fires for setPlainText. Every change, including the ones ContentChanged
        // makes, goes back to the control as lines. Empty text gives one empty line, since split
        // keeps empty parts.
        QObject::connect(editor(), &QPlainTextEdit::textChanged, [this] {
            std::vector<std::string> lines;
            for (const QString& line : editor()->toPlainText().split('\n'))
                lines.push_back(line.toStdString());
            memo_.SetLines(lines);
        });
    }
    void ContentChanged() override
    {
        editor()->setTabChangesFocus(!memo_.WantTabs());
        QStringList lines;
        for (const auto& line : memo_.Lines())
            lines << toQString(line);
        const QString text = lines.join('\n');
        // Only differing text is set. This avoids a round trip through textChanged and a reset of
        // the cursor.
        if (editor()->toPlainText() != text)
            editor()->setPlainText(text);
    }

private:
    QPlainTextEdit* editor() const { return static_cast<QPlainTextEdit*>(Widget()); }
    TMemo& memo_;
};

class RadioPeer final : public QtPeer {
public:
    explicit RadioPeer(TRadioButton& radio) : QtPeer(new QRadioButton), radio_(radio)
    {
        // The style makes the whole control the button, at whatever size.
        useCrispStyle(Widget());
        // toggled fires for setChecked too, and for auto-exclusive siblings that Qt unchecks.
        // Those send SetChecked(false) to their own controls.
        QObject::connect(face(), &QRadioButton::toggled, [this](bool checked) { radio_.SetChecked(checked); });
    }
    void ContentChanged() override
    {
        face()->setText(toQString(radio_.Caption()));
        // Setting only a different state keeps toggled from echoing the control's own value back.
        if (face()->isChecked() != radio_.Checked())
            face()->setChecked(radio_.Checked());
    }

protected:
    bool NamedByItsText() const override { return true; }

private:
    QRadioButton* face() const { return static_cast<QRadioButton*>(Widget()); }
    TRadioButton& radio_;
};

class PanelPeer final : public QtPeer {
public:
    explicit PanelPeer(const TPanel& panel) : QtPeer(new QLabel), panel_(panel)
    {
        useCrispStyle(Widget());
        // A raised frame one pixel wide around a centred caption. Auto-fill paints the colour set
        // by SetColor behind it.
        face()->setFrameStyle(QFrame::Panel | QFrame::Raised);
        face()->setLineWidth(1);
        face()->setAlignment(Qt::AlignCenter);
        Widget()->setAutoFillBackground(true);
    }
    void SetColor(TColor color) override { fillWith(Widget(), color); }
    void ContentChanged() override { face()->setText(toQString(panel_.Caption())); }

protected:
    bool NamedByItsText() const override { return true; }

private:
    QLabel* face() const { return static_cast<QLabel*>(Widget()); }
    const TPanel& panel_;
};

class ShapeWidget final : public QWidget, public DescribedWidget {
public:
    explicit ShapeWidget(const TShape& shape) : shape_(shape) {}

    // A figure, named by the control's name.
    QAccessibleInterface* Describe() override { return new QAccessibleWidget(this, QAccessible::Graphic); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A clear pen style counts as no pen at all, whatever its width.
        const int pen = shape_.PenStyle() == TPenStyle::psClear ? 0 : shape_.PenWidth();
        if (pen > 0) {
            // Indexed by the pen style's numeric value.
            static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::NoPen};
            QPen qpen(toQColor(shape_.PenColor()), pen, styles[static_cast<int>(shape_.PenStyle())]);
            // Mitred joins keep the rectangle's corners square.
            qpen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(qpen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(shape_.BrushStyle() == TBrushStyle::bsSolid ? QBrush(toQColor(shape_.BrushColor()))
                                                                     : QBrush(Qt::NoBrush));
        if (scaledToDevice(painter)) {
            paintOnDevicePixels(painter, pen);
            return;
        }
        // The pen is drawn inside the bounds, as the platform draws it.
        const int inset = pen / 2;
        const QRect area = figureIn(
            rect().adjusted(inset, inset, -inset - (pen > 0 ? pen % 2 : 0), -inset - (pen > 0 ? pen % 2 : 0)));
        switch (shape_.Shape()) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare: painter.drawRect(area); break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare: {
            // The corner radius is a quarter of the shorter side.
            const int radius = std::min(area.width(), area.height()) / 4;
            painter.drawRoundedRect(area, radius, radius);
            break;
        }
        case TShapeType::stEllipse:
        case TShapeType::stCircle: painter.drawEllipse(area); break;
        }
    }

private:
    QRect figureIn(const QRect& area) const
    {
        // The control decides where its figure lies within the inset area.
        const Rect figure = shape_.FigureIn({area.x(), area.y(), area.width(), area.height()});
        return QRect(figure.Left, figure.Top, figure.Width, figure.Height);
    }

    // The same figure with the widget's bounds and the pen's width rounded
    // to device pixels; the pen stays inside the bounds. A solid rectangle's
    // edges are filled, so each is exactly the pen's width on every side.
    void paintOnDevicePixels(QPainter& painter, int pen) const
    {
        const DevicePixels device(painter);
        const QRect area = figureIn(device.rect(rect()));
        const int width = pen > 0 ? device.lineWidth(pen) : 0;
        const QColor color = toQColor(shape_.PenColor());
        const bool rectangle = shape_.Shape() == TShapeType::stRectangle || shape_.Shape() == TShapeType::stSquare;
        // Solid rectangles, and rectangles with no pen, are filled and then framed in the pen
        // colour. Every edge therefore covers exactly the pen's device width.
        if (rectangle && (width == 0 || shape_.PenStyle() == TPenStyle::psSolid)) {
            device.fill(area, painter.brush());
            device.frame(area, width, color, color);
            return;
        }
        if (width > 0) {
            QPen qpen = painter.pen();
            qpen.setWidth(width);
            painter.setPen(qpen);
        }
        // The outline runs half the pen's width inside the area so the stroke stays within it.
        // Example: a 3-pixel pen gives an inset of 1.5, and the stroke covers pixels 0 to 3 from
        // each edge.
        const qreal half = width / 2.0;
        const QRectF path = QRectF(area).adjusted(half, half, -half, -half);
        switch (shape_.Shape()) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare: painter.drawRect(path); break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare: {
            const qreal radius = std::min(path.width(), path.height()) / 4;
            painter.drawRoundedRect(path, radius, radius);
            break;
        }
        case TShapeType::stEllipse:
        case TShapeType::stCircle: painter.drawEllipse(path); break;
        }
    }

    const TShape& shape_;
};

class ShapePeer final : public QtPeer {
public:
    explicit ShapePeer(const TShape& shape) : QtPeer(new ShapeWidget(shape)) {}
    void ContentChanged() override { Widget()->update(); }
};

// The size grip is a square of this side in the bar's bottom-right corner.
constexpr int kGripSize = 16;

class StatusBarWidget final : public QWidget, public DescribedWidget {
public:
    explicit StatusBarWidget(const TStatusBar& bar) : bar_(bar)
    {
        setAutoFillBackground(true);
        grip_ = new QSizeGrip(this);
        grip_->resize(kGripSize, kGripSize);
    }
    QSizeGrip* grip() const { return grip_; }

    // Each panel's sunken cell and its text, left to right, up to the bar's end.
    std::vector<TextPart> Cells() const
    {
        std::vector<TextPart> cells;
        const TStatusPanels& panels = bar_.Panels();
        int x = 0;
        // Panels start at x = 0. The loop stops once a panel starts past the bar's right end.
        for (int i = 0; i < panels.Count() && x <= width(); ++i) {
            const bool last = i == panels.Count() - 1;
            // A recorded width can be anything a 32-bit value holds; what lies
            // past the bar's end is not drawn, and a negative width is none.
            const int right = last ? width()
                                   : static_cast<int>(std::clamp<long long>(
                                         static_cast<long long>(x) + panels[i]->Width(), x, width() + kGripSize));
            // Each cell begins 2 pixels from the top and ends 2 pixels short of the next one.
            // Example: on a bar 200 wide with widths 50, 1000 and 30, the cells are 0–48 and
            // 50–214. The second is clamped to 216, so the third panel is not reached.
            cells.push_back({QRect(x, 2, right - x - 2, height() - 2), toQString(panels[i]->Text())});
            x = right;
        }
        return cells;
    }

    QAccessibleInterface* Describe() override
    {
        // The lambda reads the cells afresh on every call, so the description always follows the
        // bar's present width and panels.
        return new PartsAccessible(this, QAccessible::StatusBar, [this] { return Cells(); });
    }

protected:
    // Keeps the grip in the bottom-right corner at every size.
    void resizeEvent(QResizeEvent*) override { grip_->move(width() - kGripSize, height() - kGripSize); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colors = palette();
        for (const auto& [cell, text] : Cells()) {
            // The cell's edges are rounded to device pixels: scaled, lines
            // drawn along them would be clipped to half on two sides or fall
            // between device pixels. At one device pixel per pixel the fills
            // cover what lines would, and cost less.
            {
                // The scope ends the device-pixel painting before the text, which is drawn in
                // logical coordinates. Dark top-left and light bottom-right edges make each cell
                // look sunken.
                const DevicePixels device(painter);
                device.frame(device.rect(cell), device.lineWidth(), colors.color(QPalette::Dark),
                             colors.color(QPalette::Light));
            }
            painter.setPen(colors.color(QPalette::WindowText));
            // Text is inset 3 pixels on the left and 2 on the right, and centred vertically.
            painter.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }

private:
    const TStatusBar& bar_;
    QSizeGrip* grip_;
};

class StatusBarPeer final : public QtPeer {
public:
    explicit StatusBarPeer(const TStatusBar& bar) : QtPeer(new StatusBarWidget(bar)), bar_(bar) {}
    void ContentChanged() override
    {
        auto* bar = static_cast<StatusBarWidget*>(Widget());
        // Only the grip's visibility follows the control; its position is kept by resizeEvent.
        bar->grip()->setVisible(bar_.SizeGrip());
        bar->update();
        // Asking for the interface would create one through the factory. It is therefore asked for
        // only while assistive technology is active, and only then are changed cell texts
        // announced.
        if (QAccessible::isActive()) {
            if (auto* described = dynamic_cast<PartsAccessible*>(QAccessible::queryAccessibleInterface(bar)))
                described->PartsChanged();
        }
    }

private:
    const TStatusBar& bar_;
};

}  // namespace

}  // namespace toolkit::qt

namespace toolkit {

// Each control type gets the peer class that wraps its Qt widget.
std::unique_ptr<ControlPeer> createPeer(TLabel& label) { return std::make_unique<qt::LabelPeer>(label); }
std::unique_ptr<ControlPeer> createPeer(TShape& shape) { return std::make_unique<qt::ShapePeer>(shape); }
std::unique_ptr<ControlPeer> createPeer(TButton& button) { return std::make_unique<qt::ButtonPeer>(button); }
std::unique_ptr<ControlPeer> createPeer(TMemo& memo) { return std::make_unique<qt::MemoPeer>(memo); }
std::unique_ptr<ControlPeer> createPeer(TEdit& edit) { return std::make_unique<qt::EditPeer>(edit); }
std::unique_ptr<ControlPeer> createPeer(TRadioButton& radio) { return std::make_unique<qt::RadioPeer>(radio); }
std::unique_ptr<ControlPeer> createPeer(TPanel& panel) { return std::make_unique<qt::PanelPeer>(panel); }
std::unique_ptr<ControlPeer> createPeer(TStatusBar& bar) { return std::make_unique<qt::StatusBarPeer>(bar); }

}  // namespace toolkit
