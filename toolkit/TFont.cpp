/*
 * Holds a font's attributes and raises OnChange once per actual change. Setters compare first, so
 * setting an unchanged value raises nothing, and Assign copies all attributes with one event. Size
 * is derived from the negative pixel height and the pixels-per-inch taken from the screen when the
 * font is made.
 */
#include "toolkit/TFont.h"

#include "toolkit/TScreen.h"

TFont::TFont() : pixelsPerInch_(Screen().PixelsPerInch()) {}

TFont::TFont(std::string name, int height, TFontCharset charset, TColor color, TFontStyles style)
    : name_(std::move(name)), height_(height), charset_(charset), color_(color), style_(style),
      pixelsPerInch_(Screen().PixelsPerInch())
{
}

// The copy takes no OnChange handler, so the new font notifies no one until it is given one.
TFont::TFont(const TFont& other)
    : TObject(), name_(other.name_), height_(other.height_), charset_(other.charset_), color_(other.color_),
      style_(other.style_), pixelsPerInch_(other.pixelsPerInch_)
{
}

TOOLKIT_CLASS_INFO_DEFINITION(TFont, TObject, {"Charset"}, {"Color"}, {"Height"}, {"Name"}, {"Size"}, {"Style"})

void TFont::changed()
{
    if (OnChange)
        OnChange();
}

void TFont::SetName(const std::string& name)
{
    if (toolkit::assignChanged(name_, name))
        changed();
}

void TFont::SetHeight(int height)
{
    if (toolkit::assignChanged(height_, height))
        changed();
}

int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

void TFont::SetSize(int size) { SetHeight(-MulDiv(size, pixelsPerInch_, 72)); }

void TFont::SetCharset(TFontCharset charset)
{
    if (toolkit::assignChanged(charset_, charset))
        changed();
}

void TFont::SetColor(TColor color)
{
    if (toolkit::assignChanged(color_, color))
        changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (toolkit::assignChanged(style_, style))
        changed();
}

void TFont::Assign(const TFont& other)
{
    // Equal fonts raise no event.
    if (*this == other)
        return;
    name_ = other.name_;
    height_ = other.height_;
    charset_ = other.charset_;
    color_ = other.color_;
    style_ = other.style_;
    changed();
}

bool TFont::operator==(const TFont& other) const
{
    return name_ == other.name_ && height_ == other.height_ && charset_ == other.charset_ &&
           color_ == other.color_ && style_ == other.style_;
}
