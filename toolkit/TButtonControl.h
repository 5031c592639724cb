#pragma once

#include "toolkit/TControl.h"

#include <string>

// What the buttons share: a caption, and a checked state that the classes
// which show one (option buttons, check boxes) publish. The peer hears of a
// change of either.
class TButtonControl : public TControl {
public:
    TOOLKIT_CLASS_INFO

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

protected:
    explicit TButtonControl(TComponent* AOwner) : TControl(AOwner) {}

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

private:
    std::string caption_;
    bool checked_ = false;
};
