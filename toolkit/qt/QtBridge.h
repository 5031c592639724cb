#pragma once

// Conversions between the toolkit's values and Qt's. Only the toolkit's own
// sources include this header.

#include "toolkit/TFont.h"
#include "toolkit/Types.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>

namespace toolkit {

QFont toQFont(const TFont& font);
QColor toQColor(TColor color);
inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// The largest position or size handed to Qt. The toolkit keeps a control's
// numbers as they are, however large a record made them; Qt is given no
// more than a screen can show, since its styles paint a widget through a
// pixmap of the widget's whole size, and its scroll areas and headers add
// sizes up in an int. No screen is 32767 pixels wide, the most X11's
// coordinates carry.
inline constexpr int kMaxShownExtent = 32767;
inline int shownExtent(std::int64_t size)
{
    return static_cast<int>(std::clamp<std::int64_t>(size, 0, kMaxShownExtent));
}
inline int shownCoordinate(std::int64_t position)
{
    return static_cast<int>(std::clamp<std::int64_t>(position, -kMaxShownExtent, kMaxShownExtent));
}

// Maps the Windows font names the definition uses to installed look-alikes.
void installFontSubstitutions();

}  // namespace toolkit
