#pragma once

#include "toolkit/TFont.h"

#include <memory>
#include <optional>
#include <string>

// The frame the windowing system puts around a window's client area.
struct TFrameMetrics {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const TFrameMetrics&) const = default;
};

// A part of the screen, in its pixels.
struct TScreenArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// What the toolkit measures of the screen: its pixels-per-inch, how tall and
// wide text comes out, the system's status-bar font and the window frame.
// Every measurement comes from here, so that tests and benchmarks can pin
// the screen (Pin; tests/support/PinnedScreen.h has one of fixed metrics)
// and get the same numbers on any machine.
class TScreen {
public:
    virtual ~TScreen() = default;

    virtual int PixelsPerInch() const = 0;
    // Height of the character "0" in the font: the font's full cell height.
    virtual int TextHeight(const TFont& font) const = 0;
    virtual int TextWidth(const TFont& font, const std::string& text) const = 0;
    // The system's status-bar font, its size taken at PixelsPerInch().
    virtual TFont StatusBarFont() const = 0;
    // The frame around a sizeable window, when the screen dictates one;
    // otherwise the windowing system's own frame is asked for.
    virtual std::optional<TFrameMetrics> WindowFrame() const = 0;
    // The screen's free area (what panels and docks leave), when the screen
    // dictates one; otherwise the windowing system's is asked for.
    virtual std::optional<TScreenArea> FreeArea() const { return std::nullopt; }

    // Replaces the screen the toolkit measures; null goes back to the real one.
    static void Pin(std::unique_ptr<TScreen> screen);
};

// The screen in use: the pinned one, or the real screen.
TScreen& Screen();
