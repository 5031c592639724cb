// The title bar and frame a dialog draws itself where Qt's own decorations
// would give it buttons it does not ask for: where they lie, what a click on
// its button does, and how it looks as its window gains and loses the
// keyboard, read from what the window system was handed.

#include "toolkit/qt/QtDecorations.h"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

const QMargins kMargins(3, 30, 3, 3);

// The error box's own flags, which customise the title bar, with a bar of
// its own.
void makeErrorBox(QMessageBox& box)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    toolkit::qt::drawOwnTitleBar(box, kMargins);
}

bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// What the window system last got of the window: its backing store, not a
// fresh rendering, so that a bar that is not repainted shows as it was.
QImage shown(QWidget& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The darkest colour in a rectangle of the picture: the ink of text and
// lines drawn on a light face, whose smoothed edges are lighter.
QRgb darkest(const QImage& picture, const QRect& area)
{
    QRgb found = qRgb(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(picture.pixel(x, y)) < qGray(found))
                found = picture.pixel(x, y);
        }
    }
    return found;
}

std::string name(QRgb colour) { return QColor(colour).name().toStdString(); }

// Where Qt would decorate the error box itself, the box draws a title bar
// of its own across its top margin, with its title and a close button: a
// press and a release both on the button close it, one that ends off it
// does not.
TEST(OwnTitleBar, SpansTheDialogAndItsButtonClosesIt)
{
    QMessageBox box(QMessageBox::Critical, "FormAutoSize", "Failed to get data for 'FontHeight'", QMessageBox::Ok);
    makeErrorBox(box);
    box.show();
    QApplication::processEvents();
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.windowType(), Qt::Dialog);
    // The box's contents keep clear of the bar.
    int contents = 0;
    for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->inherits("QLabel") || child->inherits("QDialogButtonBox")) {
            EXPECT_GE(child->y(), kMargins.top()) << child->metaObject()->className();
            ++contents;
        }
    }
    EXPECT_GE(contents, 2) << "no text or no buttons found";
    const QPoint button(box.width() - 17, kMargins.top() / 2);
    QWidget* bar = box.childAt(button);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, box.width(), kMargins.top()));

    auto mouse = [&](QEvent::Type type, const QPoint& at) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    mouse(QEvent::MouseButtonPress, button);
    mouse(QEvent::MouseButtonRelease, QPoint(box.width() / 2, kMargins.top() / 2));
    EXPECT_TRUE(box.isVisible()) << "a press on the button and a release off it closed the box";
    mouse(QEvent::MouseButtonPress, button);
    mouse(QEvent::MouseButtonRelease, button);
    EXPECT_FALSE(box.isVisible());
}

// The bar draws its title and close button in the active palette's text
// colour while the box is the active window, and in the greyed one while
// another window is, each time the keyboard comes and goes, as Qt's own
// decorations do: a box first drawn before the compositor activates it
// must not stay grey. Its edge is a line all round, unlike the face of
// the box or of a window of the same colours behind it.
TEST(OwnTitleBar, LooksActiveExactlyWhileItsWindowIsAndHasAnEdgeAllRound)
{
    QWidget behind;
    behind.setGeometry(0, 0, 600, 400);
    behind.show();
    QMessageBox box(QMessageBox::Critical, "FormAutoSize", "Failed to get data for 'FontHeight'", QMessageBox::Ok);
    makeErrorBox(box);
    box.show();
    ASSERT_TRUE(eventually([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }));
    const QPalette& colours = box.palette();
    const QRgb face = colours.color(QPalette::Active, QPalette::Window).rgb();
    const QRgb active = colours.color(QPalette::Active, QPalette::WindowText).rgb();
    const QRgb greyed = colours.color(QPalette::Disabled, QPalette::WindowText).rgb();
    ASSERT_NE(active, greyed);
    // Inside the edge: the title across the bar's middle, the button at its
    // right end.
    const QRect title(box.width() / 4, 4, box.width() / 2, kMargins.top() - 8);
    const QRect button(box.width() - 30, 4, 24, kMargins.top() - 8);

    struct Step {
        const char* what;
        QWidget* activated;
        QRgb ink;
    };
    const Step steps[] = {
        {"another window active", &behind, greyed},
        {"the box active", &box, active},
        {"another window active again", &behind, greyed},
        {"the box active again", &box, active},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.activated->activateWindow();
        ASSERT_TRUE(eventually([&] { return step.activated->isActiveWindow(); }));
        QImage picture;
        // Drawn once the repaint it asks for has been done.
        eventually([&] {
            picture = shown(box);
            return darkest(picture, title) == step.ink && darkest(picture, button) == step.ink;
        });
        EXPECT_EQ(name(darkest(picture, title)), name(step.ink)) << "the title's ink";
        EXPECT_EQ(name(darkest(picture, button)), name(step.ink)) << "the close button's ink";

        // The outermost ring of pixels, one colour all round, is not the face.
        std::set<QRgb> edge;
        for (int x = 0; x < picture.width(); ++x) {
            edge.insert(picture.pixel(x, 0));
            edge.insert(picture.pixel(x, picture.height() - 1));
        }
        for (int y = 0; y < picture.height(); ++y) {
            edge.insert(picture.pixel(0, y));
            edge.insert(picture.pixel(picture.width() - 1, y));
        }
        ASSERT_EQ(edge.size(), 1u) << "the edge is not one line all round";
        EXPECT_NE(name(*edge.begin()), name(face)) << "the edge is the face's colour";
        EXPECT_NE(name(picture.pixel(1, box.height() / 2)), name(*edge.begin())) << "the edge is more than a line";
    }
}

}  // namespace
