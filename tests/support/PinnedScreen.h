#pragma once

#include "toolkit/TScreen.h"

// A screen of fixed metrics. Text height is proportional to the font's pixel
// height, `textHeight` for a 19-pixel font (the definition's window font);
// text is 28/57 of the pixel height wide per character, so "Label1" in a
// 19-pixel font is 56 wide. The status-bar font is 9 points; the frame is the
// platform's sizeable frame unless another is given. A free area given
// stands for the screen's, panels and all; without one the windowing
// system's is used.
class TPinnedScreen final : public TScreen {
public:
    explicit TPinnedScreen(int pixelsPerInch = 96, int textHeight = 24, TFrameMetrics frame = {4, 23, 4, 4},
                           std::optional<TScreenArea> freeArea = std::nullopt);

    int PixelsPerInch() const override { return pixelsPerInch_; }
    int TextHeight(const TFont& font) const override;
    int TextWidth(const TFont& font, const std::string& text) const override;
    TFont StatusBarFont() const override;
    std::optional<TFrameMetrics> WindowFrame() const override { return frame_; }
    std::optional<TScreenArea> FreeArea() const override { return freeArea_; }

private:
    int pixelsPerInch_;
    int textHeight_;
    TFrameMetrics frame_;
    std::optional<TScreenArea> freeArea_;
};
