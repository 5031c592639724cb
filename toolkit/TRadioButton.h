#pragma once

#include "toolkit/TControl.h"

#include <string>

// An option button with its caption.
class TRadioButton : public TControl {
public:
    explicit TRadioButton(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

private:
    std::string caption_;
    bool checked_ = false;
};
