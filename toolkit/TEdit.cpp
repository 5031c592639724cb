#include "toolkit/TEdit.h"

#include "toolkit/CrispStyle.h"
#include "toolkit/QtBridge.h"
#include "toolkit/TScreen.h"

#include <QLineEdit>

namespace {
QLineEdit* line(QWidget* widget) { return static_cast<QLineEdit*>(widget); }
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner, new QLineEdit)
{
    toolkit::useCrispStyle(Widget());
    SetColor(clWindow);
    FontChanged();
}

const TClassInfo& TEdit::StaticClassInfo()
{
    static const TClassInfo info{"TEdit",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoSize", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"MaxLength", &info}, {"ParentFont", &info}, {"ReadOnly", &info},
                                  {"TabOrder", &info}, {"Text", &info}}};
    return info;
}

std::string TEdit::Text() const { return line(Widget())->text().toStdString(); }

void TEdit::SetText(const std::string& text) { line(Widget())->setText(toolkit::toQString(text)); }

void TEdit::SetAutoSize(bool autoSize)
{
    if (autoSize == autoSize_)
        return;
    autoSize_ = autoSize;
    AdjustHeight();
}

void TEdit::FontChanged()
{
    TControl::FontChanged();
    AdjustHeight();
}

void TEdit::AdjustHeight()
{
    if (autoSize_)
        SetHeight(Screen().TextHeight(Font()) + kBorderAllowance);
}
