/*
 * Gives the root class's type information and the property probe: GetPropInfo walks an object's
 * class information up through its parents, and the generic accessors call the entry's function
 * pointers, asserting each is set.
 */
#include "toolkit/TObject.h"

#include <cassert>
#include <cctype>

const TClassInfo& TObject::StaticClassInfo()
{
    // With no parent, GetPropInfo's walk ends here.
    static const TClassInfo info{"TObject", nullptr, {}};
    return info;
}

bool SameIdentifier(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

const TPropInfo* GetPropInfo(const TObject& object, std::string_view name)
{
    // A class's own properties are matched before its parents', so a redeclared name finds the
    // most derived entry.
    for (const TClassInfo* info = &object.ClassInfo(); info; info = info->Parent) {
        for (const TPropInfo& property : info->Properties) {
            if (SameIdentifier(property.Name, name))
                return &property;
        }
    }
    return nullptr;
}

int GetOrdProp(const TObject& object, const TPropInfo& info)
{
    assert(info.getOrd);
    return info.getOrd(object);
}

void SetOrdProp(TObject& object, const TPropInfo& info, int value)
{
    assert(info.setOrd);
    info.setOrd(object, value);
}

TObject* GetObjectProp(const TObject& object, const TPropInfo& info)
{
    assert(info.getObject);
    return info.getObject(object);
}
