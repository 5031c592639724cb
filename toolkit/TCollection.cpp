/*
 * Passes an item's change on to its collection's OnChange, when one is set.
 */
#include "toolkit/TCollection.h"

void TCollectionItem::Changed()
{
    if (collection_.OnChange)
        collection_.OnChange();
}
