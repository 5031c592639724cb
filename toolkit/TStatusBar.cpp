#include "toolkit/TStatusBar.h"

#include "toolkit/DevicePixels.h"
#include "toolkit/QtBridge.h"
#include "toolkit/TScreen.h"

#include <QPainter>
#include <QSizeGrip>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kGripSize = 16;

TObject* getPanels(const TObject& o) { return &const_cast<TStatusBar&>(static_cast<const TStatusBar&>(o)).Panels(); }

}  // namespace

class StatusBarWidget final : public QWidget {
public:
    explicit StatusBarWidget(const TStatusBar& bar) : bar_(bar)
    {
        setAutoFillBackground(true);
        grip_ = new QSizeGrip(this);
        grip_->resize(kGripSize, kGripSize);
    }
    QSizeGrip* grip() const { return grip_; }

protected:
    void resizeEvent(QResizeEvent*) override { grip_->move(width() - kGripSize, height() - kGripSize); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool onDevicePixels = toolkit::fractionalScale(painter);
        const QPalette& colors = palette();
        const TStatusPanels& panels = bar_.Panels();
        int x = 0;
        for (int i = 0; i < panels.Count() && x <= width(); ++i) {
            const bool last = i == panels.Count() - 1;
            // A recorded width can be anything a 32-bit value holds; what lies
            // past the bar's end is not drawn, and a negative width is none.
            const int right = last ? width()
                                   : static_cast<int>(std::clamp<long long>(
                                         static_cast<long long>(x) + panels[i]->Width(), x, width() + kGripSize));
            const QRect cell(x, 2, right - x - 2, height() - 2);
            if (onDevicePixels) {
                // At a fractional ratio the lines above would fall between
                // device pixels; the cell's edges are rounded instead.
                const toolkit::DevicePixels device(painter);
                device.frame(device.rect(cell), device.lineWidth(), colors.color(QPalette::Dark),
                             colors.color(QPalette::Light));
            } else {
                painter.setPen(colors.color(QPalette::Dark));
                painter.drawLine(cell.topLeft(), cell.topRight());
                painter.drawLine(cell.topLeft(), cell.bottomLeft());
                painter.setPen(colors.color(QPalette::Light));
                painter.drawLine(cell.bottomLeft(), cell.bottomRight());
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
            painter.setPen(colors.color(QPalette::WindowText));
            painter.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             toolkit::toQString(panels[i]->Text()));
            x = right;
        }
    }

private:
    const TStatusBar& bar_;
    QSizeGrip* grip_;
};

void TStatusPanel::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Changed();
}

void TStatusPanel::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    Changed();
}

// The widget only reads the bar when it paints, long after construction.
TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, new StatusBarWidget(*this))
{
    panels_.OnChange = [this] { Widget()->update(); };
    SetAlign(TAlign::alBottom);
    Font().Assign(Screen().StatusBarFont());
    SetParentFont(false);
    FontChanged();
}

const TClassInfo& TStatusBar::StaticClassInfo()
{
    static const TClassInfo info{"TStatusBar",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoHint", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"Panels", &info, nullptr, nullptr, getPanels}, {"ParentFont", &info},
                                  {"SimplePanel", &info}, {"SimpleText", &info}, {"SizeGrip", &info},
                                  {"UseSystemFont", &info}}};
    return info;
}

void TStatusBar::SetSimplePanel(bool simple)
{
    if (simple == simplePanel_)
        return;
    simplePanel_ = simple;
    Widget()->update();
}

void TStatusBar::SetSizeGrip(bool sizeGrip)
{
    if (sizeGrip == sizeGrip_)
        return;
    sizeGrip_ = sizeGrip;
    static_cast<StatusBarWidget*>(Widget())->grip()->setVisible(sizeGrip_);
}

void TStatusBar::SetUseSystemFont(bool useSystemFont)
{
    if (useSystemFont == useSystemFont_)
        return;
    useSystemFont_ = useSystemFont;
    if (useSystemFont_)
        Font().Assign(Screen().StatusBarFont());
}

void TStatusBar::ChangeScale(int m, int d)
{
    if (!useSystemFont_) {
        TControl::ChangeScale(m, d);
        return;
    }
    SetTop(MulDiv(Top(), m, d));
}
