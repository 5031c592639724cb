#include "TCollection.h"

int TCollectionItem::Index() const
{
    for (int i = 0; i < collection_.Count(); ++i) {
        if (collection_.Items(i) == this)
            return i;
    }
    return -1;
}

void TCollectionItem::Changed()
{
    if (collection_.OnChange)
        collection_.OnChange(this);
}
