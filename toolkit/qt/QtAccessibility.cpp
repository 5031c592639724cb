/*
 * Tells assistive technology about widgets the toolkit draws itself. describeOwnWidgets installs a
 * factory once, and that factory hands Qt whatever a DescribedWidget's Describe returns.
 * PartsAccessible shows a widget's text parts as static-text children, placed before its child
 * widgets. Each part is a PartAccessible registered with Qt, and its id is kept in ids_. Match
 * adds or deletes these so there is one per entry the parts function returns. PartsChanged
 * compares the parts with the texts kept in told_ and sends reorder and name-change events.
 */
#include "toolkit/qt/QtAccessibility.h"

#include <QWidget>

namespace toolkit::qt {

namespace {

// The class name is ignored. Returning nullptr for any other object lets Qt describe it in its
// usual way.
QAccessibleInterface* describe(const QString&, QObject* object)
{
    // Qt asks once per class in the object's line of descent; the toolkit's
    // widgets declare no class of their own to Qt's meta-object system, so
    // the answer goes by the object itself.
    if (auto* widget = dynamic_cast<DescribedWidget*>(object))
        return widget->Describe();
    return nullptr;
}

}  // namespace

void describeOwnWidgets()
{
    // The static flag makes later calls do nothing, so the factory is installed only once.
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(&describe);
    installed = true;
}

// One part: a label inside its widget, with no object of its own.
class PartAccessible final : public QAccessibleInterface {
public:
    // Holds only the whole and an index. The part is looked up again on every call, so its text
    // and area follow the widget. The whole deletes every part through Match(0) in its destructor.
    PartAccessible(const PartsAccessible& whole, int index) : whole_(whole), index_(index) {}

    bool isValid() const override { return whole_.isValid(); }
    // No QObject stands behind a part; Qt knows it only by the id it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return whole_.window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<PartsAccessible*>(&whole_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the name carries text; every other kind is empty.
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? Part().text : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // A null area means the widget no longer has this part, and it is returned as it is
        // instead of being mapped to the screen.
        const QRect area = Part().area;
        return area.isNull() ? area : QRect(whole_.widget()->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Visibility and the enabled state come from the whole widget, since a part has no state
        // of its own.
        state.invisible = !whole_.widget()->isVisible();
        state.disabled = !whole_.widget()->isEnabled();
        return state;
    }

private:
    // The part as it is now; none once the widget has fewer.
    TextPart Part() const
    {
        const auto parts = whole_.Parts();
        // An index past the end gives an empty TextPart, with a null area and empty text.
        return index_ < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(index_)] : TextPart{};
    }

    const PartsAccessible& whole_;
    int index_;
};

PartsAccessible::PartsAccessible(QWidget* widget, QAccessible::Role role, std::function<std::vector<TextPart>()> parts)
    : QAccessibleWidget(widget, role), parts_(std::move(parts))
{}

PartsAccessible::~PartsAccessible() { Match(0); }

// First drops ids from the back, then appends. Each new part's index is therefore its position in
// ids_. Example: with 3 ids and a count of 1, the ids at positions 2 and 1 are deleted.
void PartsAccessible::Match(std::size_t count) const
{
    while (ids_.size() > count) {
        QAccessible::deleteAccessibleInterface(ids_.back());
        ids_.pop_back();
    }
    while (ids_.size() < count) {
        auto* part = new PartAccessible(*this, static_cast<int>(ids_.size()));
        ids_.push_back(QAccessible::registerAccessibleInterface(part));
    }
}

// Parts come first in the numbering, then Qt's children of the widget.
int PartsAccessible::childCount() const { return static_cast<int>(Parts().size()) + QAccessibleWidget::childCount(); }

QAccessibleInterface* PartsAccessible::child(int index) const
{
    const std::size_t parts = Parts().size();
    // Brings ids_ up to date before it is indexed, so a part added since the last call already has
    // an interface.
    Match(parts);
    if (index < 0)
        return nullptr;
    if (static_cast<std::size_t>(index) < parts)
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
    // A widget child's index is counted after the parts, so the part count is taken off. Example:
    // 3 parts, index 4 is widget child 1.
    return QAccessibleWidget::child(index - static_cast<int>(parts));
}

int PartsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == id)
            return static_cast<int>(i);
    }
    const int index = QAccessibleWidget::indexOfChild(child);
    // A widget child found by Qt is shifted past the parts, matching the numbering in child().
    return index < 0 ? -1 : index + static_cast<int>(Parts().size());
}

QAccessibleInterface* PartsAccessible::childAt(int x, int y) const
{
    // Child widgets are checked first. The parts are found in widget coordinates, so the screen
    // point is mapped into the widget.
    if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y))
        return widget;
    const QPoint inside = this->widget()->mapFromGlobal(QPoint(x, y));
    const auto parts = Parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].area.contains(inside))
            return child(static_cast<int>(i));
    }
    return nullptr;
}

void PartsAccessible::PartsChanged()
{
    const auto parts = Parts();
    // A changed count is announced as a reorder only when there were parts before.
    const bool reordered = parts.size() != ids_.size() && !ids_.empty();
    Match(parts.size());
    if (reordered) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    // A name change is sent only for a part that is new or whose text differs from the one told
    // last time.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i < told_.size() && told_[i] == parts[i].text)
            continue;
        QAccessibleEvent event(QAccessible::accessibleInterface(ids_[i]), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    told_.clear();
    for (const TextPart& part : parts)
        told_.push_back(part.text);
}

}  // namespace toolkit::qt
