/*
 * Components form an ownership tree: one with an owner registers there on construction, withdraws
 * on destruction, and first deletes whatever it still owns.
 */
#include "vcl/classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->Insert(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_ != nullptr) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    // Newest first, rereading the list each round because a destructor may delete siblings, which
    // then remove themselves from it.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;  // already out of the list
        delete last;
    }
}

void TComponent::Remove(TComponent* component) {
    const auto found = std::find(components_.begin(), components_.end(), component);
    if (found != components_.end()) components_.erase(found);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    for (TComponent* component : components_) {
        // An empty name finds nothing, not the first unnamed component.
        if (!name.empty() && component->Name() == name) return component;
    }
    return nullptr;
}

bool TComponent::SetProperty(std::string_view, const PropertyReader&) { return false; }

}  // namespace vcl
