#pragma once

// What assistive technology (a screen reader, through AT-SPI) is told of the
// widgets the toolkit draws itself. Qt describes its own widgets; a plain
// QWidget it can only call a filler with no name. Only the Qt backend's
// sources include this header.

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace toolkit::qt {

// A widget of the toolkit's own that describes itself. Qt's accessibility
// cache owns what it returns, and frees it when the widget goes.
class DescribedWidget {
public:
    virtual ~DescribedWidget() = default;
    virtual QAccessibleInterface* Describe() = 0;
};

// Has Qt ask the toolkit's own widgets for their descriptions; once per
// application is enough, more does no harm.
void describeOwnWidgets();

// One part of a widget that a screen reader reads as a text of its own: its
// text and where it is in the widget.
struct TextPart {
    QRect area;
    QString text;
};

// A widget made of parts, each read as a label of its own (the status
// bar's panels), followed by the widget's child widgets.
class PartsAccessible : public QAccessibleWidget {
public:
    PartsAccessible(QWidget* widget, QAccessible::Role role, std::function<std::vector<TextPart>()> parts);
    ~PartsAccessible() override;
    PartsAccessible(const PartsAccessible&) = delete;
    PartsAccessible& operator=(const PartsAccessible&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The parts as they are now; tells assistive technology what changed.
    void PartsChanged();

private:
    friend class PartAccessible;
    std::vector<TextPart> Parts() const { return parts_(); }
    // Makes or drops part interfaces until there is one per part.
    void Match(std::size_t count) const;

    std::function<std::vector<TextPart>()> parts_;
    mutable std::vector<QAccessible::Id> ids_;
    std::vector<QString> told_;
};

}  // namespace toolkit::qt
