#pragma once

#include "toolkit/TButtonControl.h"

// A push button; a click fires OnClick through the application's dispatch.
class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    // Clicks the button as the user would.
    void Click();

    TNotifyEvent OnClick;
};
