#include "toolkit/TPanel.h"

#include "toolkit/CrispStyle.h"
#include "toolkit/QtBridge.h"

#include <QLabel>

namespace {
QLabel* face(QWidget* widget) { return static_cast<QLabel*>(widget); }
}

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, new QLabel)
{
    toolkit::useCrispStyle(Widget());
    face(Widget())->setFrameStyle(QFrame::Panel | QFrame::Raised);
    face(Widget())->setLineWidth(1);
    face(Widget())->setAlignment(Qt::AlignCenter);
    Widget()->setAutoFillBackground(true);
    ColorChanged();
    FontChanged();
}

const TClassInfo& TPanel::StaticClassInfo()
{
    static const TClassInfo info{"TPanel",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"BevelInner", &info}, {"BevelOuter", &info},
                                  {"Caption", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"ParentFont", &info}, {"TabOrder", &info}}};
    return info;
}

void TPanel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    face(Widget())->setText(toolkit::toQString(caption_));
}

void TPanel::ColorChanged()
{
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, toolkit::toQColor(Color()));
    Widget()->setPalette(palette);
}
