#pragma once

// Conversions between the toolkit's values and Qt's. Only the toolkit's own
// sources include this header.

#include "toolkit/TFont.h"
#include "toolkit/Types.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

namespace toolkit {

QFont toQFont(const TFont& font);
QColor toQColor(TColor color);
inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Maps the Windows font names the definition uses to installed look-alikes.
void installFontSubstitutions();

}  // namespace toolkit
