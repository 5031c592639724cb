#pragma once

#include "toolkit/TButtonControl.h"

// An option button with its caption.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    using TButtonControl::Checked;
    using TButtonControl::SetChecked;
};
