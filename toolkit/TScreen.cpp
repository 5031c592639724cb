#include "toolkit/TScreen.h"

#include "toolkit/QtBridge.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// The screen as Qt reports it. Text is measured only by controls, which need
// the application; a font can be made before it, so the pixels-per-inch
// answers like a 96 pixels-per-inch screen until then.
class QtScreen final : public TScreen {
public:
    int PixelsPerInch() const override
    {
        if (!qGuiApp || !QGuiApplication::primaryScreen())
            return 96;
        return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    }
    int TextHeight(const TFont& font) const override { return QFontMetrics(toolkit::toQFont(font)).height(); }
    int TextWidth(const TFont& font, const std::string& text) const override
    {
        return QFontMetrics(toolkit::toQFont(font)).horizontalAdvance(toolkit::toQString(text));
    }
    TFont StatusBarFont() const override
    {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const int points = system.pointSize() > 0 ? system.pointSize() : 9;
        TFont font(system.family().toStdString(), -MulDiv(points, PixelsPerInch(), 72), DEFAULT_CHARSET, clBtnText);
        font.SetPixelsPerInch(PixelsPerInch());
        return font;
    }
    std::optional<TFrameMetrics> WindowFrame() const override { return std::nullopt; }
};

std::unique_ptr<TScreen>& pinned()
{
    static std::unique_ptr<TScreen> screen;
    return screen;
}

}  // namespace

void TScreen::Pin(std::unique_ptr<TScreen> screen) { pinned() = std::move(screen); }

TScreen& Screen()
{
    static QtScreen real;
    if (auto& screen = pinned())
        return *screen;
    return real;
}
