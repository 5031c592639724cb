#pragma once

#include "toolkit/TControl.h"

#include <string>

// A raised panel with its caption in the middle.
class TPanel : public TControl {
public:
    explicit TPanel(TComponent* AOwner);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};
