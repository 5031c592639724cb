// A size change repaints the window once: every widget of every control is
// painted once for it, the grids included, which Qt's table would otherwise
// lay out and repaint again on later turns of the event loop; and each
// control's widget is moved and sized once, however many of its edges the
// pass sets.

#include "tests/support/HiveForTest.h"
#include "tests/support/ToolkitTestSupport.h"
#include "app/TForm1.h"
#include "toolkit/qt/QtPeer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Counts the paints of every widget but the top-level window's own, whose
// paint the platform reports apart from its widgets' on some platforms.
class PaintCounter final : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    std::map<const QWidget*, int> paints;
    std::map<const QObject*, int> geometryChanges;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++geometryChanges[object];
        if (event->type() == QEvent::Paint) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow())
                ++paints[widget];
        }
        return false;
    }
};

// Long enough for the zero-time timers and posted layouts Qt's views leave.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

std::string describe(const QWidget& widget)
{
    std::string text = widget.metaObject()->className();
    for (const QWidget* up = widget.parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        text += std::string(" in ") + up->metaObject()->className();
    return text;
}

TEST(SizeChange, PaintsEveryWidgetAndPlacesEveryControlOnce)
{
    HiveForTest hive;
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    form->Show();
    settle();
    QWidget& window = *toolkit::qt::widgetOf(*form);
    // Larger, smaller, and back, so that scroll bars come and go.
    for (const QSize size : {QSize(1600, 1200), QSize(799, 599), QSize(800, 600)}) {
        PaintCounter counter;
        window.resize(size);
        settle();
        EXPECT_FALSE(counter.paints.empty()) << size.width() << "x" << size.height();
        for (const auto& [widget, count] : counter.paints)
            EXPECT_EQ(count, 1) << describe(*widget) << " at " << size.width() << "x" << size.height();
        // The pass sets each control's edges one at a time; its widget is
        // moved and sized once.
        for (int i = 0; i < form->ComponentCount(); ++i) {
            const auto* control = dynamic_cast<const TControl*>(form->Components(i));
            if (!control)
                continue;
            EXPECT_LE(counter.geometryChanges[toolkit::qt::widgetOf(*control)], 2)
                << control->Name() << " moved or sized again at " << size.width() << "x" << size.height();
        }
    }
}

}  // namespace
