#pragma once

#include "toolkit/TObject.h"
#include "toolkit/Types.h"

#include <functional>
#include <string>

// A font as the class library describes it. Height is in pixels; a negative
// height is the character height without internal leading, which is how
// every font of the program is given. Size is in points and follows from the
// height and the pixels-per-inch the font answers to.
class TFont : public TObject {
public:
    // A font answers to the screen's pixels-per-inch as it is when made.
    TFont();
    TFont(std::string name, int height, TFontCharset charset = DEFAULT_CHARSET, TColor color = clWindowText,
          TFontStyles style = 0);
    TFont(const TFont& other);
    TFont& operator=(const TFont& other) { Assign(other); return *this; }

    TOOLKIT_CLASS_INFO

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    // -Height * 72 / PixelsPerInch, rounded to the nearest point.
    int Size() const;
    // Sets Height to -Size * PixelsPerInch / 72, rounded.
    void SetSize(int size);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset charset);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    // The screen resolution the font's Size refers to; it changes no pixel.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }

    // Copies every attribute but the pixels-per-inch, with one change event.
    void Assign(const TFont& other);

    // Called after every change of an attribute.
    std::function<void()> OnChange;

    bool operator==(const TFont& other) const;

private:
    void changed();

    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    int pixelsPerInch_ = 96;  // set from the screen by the constructors
};
