#pragma once

// The window decorations Qt draws itself on Wayland, where the compositor
// draws none (GNOME's Mutter). Only the toolkit's own sources include this
// header.

#include <QMargins>
#include <QSize>
#include <Qt>
#include <optional>

class QDialog;

namespace toolkit::qt {

// The margins of the decorations Qt gives a window of these flags, none
// where the compositor draws the frame itself; nothing on a platform other
// than Wayland. Qt makes decorations only when a window is shown, so a
// window of the same kind is shown and at once hidden again: it never gets
// a picture, so the compositor never maps it.
std::optional<QMargins> qtDecorationMargins(Qt::WindowFlags flags, const QSize& size);

// Qt 6.4's decorations give every window a minimise, a maximise and a close
// button whatever its flags ask for. A dialog handed to this function is
// made frameless and draws a title bar of its own in their place, with the
// same margins, the same look and a close button only.
void drawOwnTitleBar(QDialog& dialog, const QMargins& margins);

}  // namespace toolkit::qt
