#include "toolkit/TButton.h"

#include "toolkit/QtBridge.h"
#include "toolkit/Dispatch.h"

#include <QPushButton>

TButton::TButton(TComponent* AOwner) : TControl(AOwner, new QPushButton)
{
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Click(); });
    FontChanged();
}

const TClassInfo& TButton::StaticClassInfo()
{
    static const TClassInfo info{"TButton",
                                 &TControl::StaticClassInfo(),
                                 {{"Cancel", &info}, {"Caption", &info}, {"Default", &info},
                                  toolkit::fontProperty(&info), {"ModalResult", &info}, {"OnClick", &info},
                                  {"ParentFont", &info}, {"TabOrder", &info}, {"TabStop", &info}}};
    return info;
}

void TButton::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    static_cast<QPushButton*>(Widget())->setText(toolkit::toQString(caption_));
}

void TButton::Click()
{
    if (OnClick)
        toolkit::dispatch([this] { OnClick(this); });
}
