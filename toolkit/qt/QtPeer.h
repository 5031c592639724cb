#pragma once

// What every control's peer on Qt shares: one widget that shows the control.
// Only the Qt backend's sources (and the Qt-only tests) include this header.

#include "toolkit/Peer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class TControl;

namespace toolkit::qt {

// A peer on Qt: the widget that shows its control, and the widget that the
// widgets of the control's children go in.
class QtWidgets {
public:
    virtual ~QtWidgets() = default;
    virtual QWidget* Widget() const = 0;
    virtual QWidget* ChildHost() const = 0;
};

class QtPeer : public ControlPeer, public QtWidgets {
public:
    // Takes the widget; it goes with the peer, unless a parent widget that
    // went first took it along.
    explicit QtPeer(QWidget* widget) : widget_(widget) {}
    ~QtPeer() override { delete widget_.data(); }
    QtPeer(const QtPeer&) = delete;
    QtPeer& operator=(const QtPeer&) = delete;

    QWidget* Widget() const override { return widget_; }
    QWidget* ChildHost() const override { return widget_; }

    void SetParent(ControlPeer* parent) override;
    void SetBounds(const Rect& bounds) override;
    void SetVisible(bool visible) override;
    void SetFont(const TFont& font) override;
    void SetColor(TColor) override {}
    void SetName(const std::string& name) override;
    void ContentChanged() override {}
    // A pass sets a control's edges one at a time; its widget is moved and
    // sized once, at the end, to where they end up.
    void BeginUpdate() override { ++updating_; }
    void EndUpdate() override;
    bool TakesFocus() const override;
    void SetFocus() override;
    bool HasFocus() const override;

protected:
    // How many holds on the peer are open.
    int Updating() const { return updating_; }
    // Whether the widget's own text (a caption) names it to assistive
    // technology, so that the control's name is not needed.
    virtual bool NamedByItsText() const { return false; }

private:
    void ApplyBounds(const Rect& bounds);

    QPointer<QWidget> widget_;
    int updating_ = 0;
    std::optional<Rect> heldBounds_;
};

// The widget that shows a control, for the backend and its tests.
QWidget* widgetOf(const TControl& control);
QWidget* widgetOf(const ControlPeer& peer);

}  // namespace toolkit::qt
