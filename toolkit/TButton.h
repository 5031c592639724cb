#pragma once

#include "toolkit/TControl.h"

#include <string>

// A push button; a click fires OnClick through the application's dispatch.
class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    // Clicks the button as the user would.
    void Click();

    TNotifyEvent OnClick;

private:
    std::string caption_;
};
