/*
 * Keeps ownership links: a component joins its owner's list when made, and leaves it when
 * destroyed after first freeing everything it owns.
 */
#include "toolkit/TComponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TOOLKIT_CLASS_INFO_DEFINITION(TComponent, TObject, {"Name"}, {"Tag"})

TComponent* TComponent::FindComponent(std::string_view name) const
{
    for (TComponent* component : components_) {
        if (SameIdentifier(component->Name(), name))
            return component;
    }
    return nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        // Popping before the delete and clearing owner_ stop the child's destructor from searching
        // this list for itself, so freeing runs newest first.
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}
