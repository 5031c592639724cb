#pragma once

#include "toolkit/TObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A handler of a notification; Sender is the object it comes from.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object that may own others. An owner frees what it owns, in the
// reverse of the order it was given them; Components(i) lists them in that
// order of creation.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TOOLKIT_CLASS_INFO

    const std::string& Name() const { return name_; }
    void SetName(std::string name)
    {
        name_ = std::move(name);
        NameChanged();
    }
    TComponent* Owner() const { return owner_; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    // The owned component of that name, compared without regard to case.
    TComponent* FindComponent(std::string_view name) const;

    // Frees every owned component now.
    void DestroyComponents();

protected:
    virtual void NameChanged() {}

private:
    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};
