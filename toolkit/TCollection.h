#pragma once

#include "toolkit/TObject.h"

#include <functional>
#include <memory>
#include <vector>

class TCollection;

// One item of a collection; it knows its collection and its place in it.
class TCollectionItem : public TObject {
public:
    explicit TCollectionItem(TCollection& collection) : collection_(collection) {}
    TCollection& Collection() const { return collection_; }

protected:
    // Tells the collection's owner that this item changed.
    void Changed();

private:
    TCollection& collection_;
};

// An ordered list of items that an owning control draws. The owner hears of
// every change through OnChange.
class TCollection : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }

    std::function<void()> OnChange;

protected:
    template <typename Item>
    Item* AddItem()
    {
        items_.push_back(std::make_unique<Item>(*this));
        Item* item = static_cast<Item*>(items_.back().get());
        if (OnChange)
            OnChange();
        return item;
    }

private:
    std::vector<std::unique_ptr<TCollectionItem>> items_;
};
