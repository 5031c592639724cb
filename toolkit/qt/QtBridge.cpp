#include "toolkit/qt/QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <algorithm>

namespace toolkit {

namespace {

// The family a font of this name is drawn in. For a name that is not
// installed, its first installed substitute: asked for the name itself, Qt
// would have fontconfig sort every font on the system for a fallback first.
QString installedFamily(const std::string& name)
{
    static QHash<QString, QString> chosen;
    const QString family = QString::fromStdString(name);
    if (const auto known = chosen.constFind(family); known != chosen.cend())
        return *known;
    QString installed = family;
    if (!QFontDatabase::hasFamily(family)) {
        const QStringList substitutes = QFont::substitutes(family);
        const auto first = std::find_if(substitutes.cbegin(), substitutes.cend(),
                                        [](const QString& substitute) { return QFontDatabase::hasFamily(substitute); });
        if (first != substitutes.cend())
            installed = *first;
    }
    chosen.insert(family, installed);
    return installed;
}

}  // namespace

QFont toQFont(const TFont& font)
{
    QFont qfont(installedFamily(font.Name()));
    // A negative height is the character height; a positive one includes
    // the internal leading, which is about a fifth of it in these fonts.
    // Glyphs are drawn at no more than kMaxPixelSize, so that a font scaled
    // to a huge window cannot exhaust memory in the rasteriser.
    constexpr std::int64_t kMaxPixelSize = 2048;
    const std::int64_t height = font.Height();
    const std::int64_t pixels = height < 0 ? -height : height * 4 / 5;
    qfont.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(pixels, 1, kMaxPixelSize)));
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
