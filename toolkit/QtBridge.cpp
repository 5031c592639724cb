/*
 * Converts toolkit fonts and colours into Qt's, and registers substitute families so that font
 * names used in definitions resolve to fonts Qt can find.
 */
#include "QtBridge.h"

#include <QApplication>
#include <QPalette>

namespace toolkit {

QFont toQFont(const TFont& font)
{
    QFont qfont(QString::fromStdString(font.Name()));
    // A negative height is the character height; a positive one includes
    // the internal leading, which is about a fifth of it in these fonts.
    const int pixels = font.Height() < 0 ? -font.Height() : font.Height() * 4 / 5;
    // Examples: a height of -13 gives 13 pixels and a height of 15 gives 15*4/5 = 12. A height of
    // 1 gives 0, which is raised to 1 so the pixel size stays positive.
    qfont.setPixelSize(pixels > 0 ? pixels : 1);
    const TFontStyles style = font.Style();
    qfont.setBold(style & static_cast<TFontStyles>(TFontStyle::fsBold));
    qfont.setItalic(style & static_cast<TFontStyles>(TFontStyle::fsItalic));
    qfont.setUnderline(style & static_cast<TFontStyles>(TFontStyle::fsUnderline));
    qfont.setStrikeOut(style & static_cast<TFontStyles>(TFontStyle::fsStrikeOut));
    return qfont;
}

QColor toQColor(TColor color)
{
    const auto bits = static_cast<std::uint32_t>(color);
    // When the high bit is set, the low byte picks a role in the running application's palette.
    // Any other low byte falls back to the window colour.
    if (bits & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (bits & 0xFF) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0F: return palette.color(QPalette::Button);
        case 0x12: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    // Otherwise the low byte is red, the next byte green and the next blue, so 0x00FF8000 gives
    // red 0, green 128 and blue 255.
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

void installFontSubstitutions()
{
    QFont::insertSubstitutions("MS Sans Serif", {"DejaVu Sans", "Liberation Sans"});
    QFont::insertSubstitution(QString::fromUtf8("標楷體"), "AR PL UKai TW");
    QFont::insertSubstitution(QString::fromUtf8("新細明體"), "AR PL UMing TW");
}

}  // namespace toolkit
