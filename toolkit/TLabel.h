#pragma once

#include "toolkit/TControl.h"

#include <string>

// A line of text. With AutoSize set its width and height follow its caption
// and font whenever either changes.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    void AdjustSize() override { AdjustBounds(); }

protected:
    void FontChanged() override;

private:
    void AdjustBounds();

    std::string caption_;
    bool autoSize_ = true;
};
