#include "toolkit/TRadioButton.h"

#include "toolkit/QtBridge.h"

#include <QRadioButton>

namespace {
QRadioButton* radio(QWidget* widget) { return static_cast<QRadioButton*>(widget); }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner, new QRadioButton) { FontChanged(); }

const TClassInfo& TRadioButton::StaticClassInfo()
{
    static const TClassInfo info{"TRadioButton",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"Caption", &info}, {"Checked", &info}, {"Color", &info},
                                  toolkit::fontProperty(&info), {"ParentFont", &info}, {"TabOrder", &info}}};
    return info;
}

void TRadioButton::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    radio(Widget())->setText(toolkit::toQString(caption_));
}

bool TRadioButton::Checked() const { return radio(Widget())->isChecked(); }

void TRadioButton::SetChecked(bool checked) { radio(Widget())->setChecked(checked); }
