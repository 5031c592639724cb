/*
 * Answers every screen metric from fixed numbers, with text sizes scaled from the font's pixel
 * height rather than measured.
 */
#include "tests/support/PinnedScreen.h"

#include "toolkit/Types.h"

namespace {

// Height is taken as its absolute value, so either sign of a font's height gives the same size.
int pixelHeight(const TFont& font) { return font.Height() < 0 ? -font.Height() : font.Height(); }

}  // namespace

TPinnedScreen::TPinnedScreen(int pixelsPerInch, int textHeight, TFrameMetrics frame,
                             std::optional<TScreenArea> freeArea)
    : pixelsPerInch_(pixelsPerInch), textHeight_(textHeight), frame_(frame), freeArea_(freeArea)
{
}

// At the default 24, a 19-pixel font is 24 high and a 38-pixel font is 48.
int TPinnedScreen::TextHeight(const TFont& font) const { return MulDiv(pixelHeight(font), textHeight_, 19); }

int TPinnedScreen::TextWidth(const TFont& font, const std::string& text) const
{
    // "Hello" in a 12-pixel font is MulDiv(60, 28, 57), so 29 wide.
    return MulDiv(static_cast<int>(text.size()) * pixelHeight(font), 28, 57);
}

TFont TPinnedScreen::StatusBarFont() const
{
    // 9 points at 96 pixels per inch is 9 × 96 / 72 = 12 pixels, given as -12.
    TFont font("DejaVu Sans", -MulDiv(9, pixelsPerInch_, 72), DEFAULT_CHARSET, clBtnText);
    font.SetPixelsPerInch(pixelsPerInch_);
    return font;
}
