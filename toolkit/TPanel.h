#pragma once

#include "toolkit/TControl.h"

#include <string>

// A raised panel with its caption in the middle.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};
