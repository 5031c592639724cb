// The floor for a size change: a top-level Qt widget with nothing on it, so
// that what the X server, the window manager and Qt cost on their own can be
// told apart from what the program adds on top of them.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareWindow"));
    window.setAutoFillBackground(true);
    window.resize(800, 600);
    window.show();
    return application.exec();
}
