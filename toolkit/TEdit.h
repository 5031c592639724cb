#pragma once

#include "toolkit/TControl.h"

#include <string>

// A one-line text box. With AutoSize set its height follows its font.
class TEdit : public TControl {
public:
    explicit TEdit(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // The height AutoSize gives: the font's text height and the border.
    static constexpr int kBorderAllowance = 8;

    void AdjustSize() override { AdjustHeight(); }

protected:
    void FontChanged() override;

private:
    void AdjustHeight();

    std::string text_;
    bool autoSize_ = true;
};
