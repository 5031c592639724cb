#pragma once

#include <string>
#include <string_view>
#include <vector>

class TObject;
struct TClassInfo;

// One published property: its name and the accessors the property probe's
// callers use. An ordinal property has getOrd and setOrd; a property holding
// an object has getObject. Properties that no caller reads generically have
// no accessors.
struct TPropInfo {
    const char* Name;
    int (*getOrd)(const TObject&) = nullptr;
    void (*setOrd)(TObject&, int) = nullptr;
    TObject* (*getObject)(const TObject&) = nullptr;
};

// A class's run-time type information: its name, its parent's information and
// the properties it publishes itself.
struct TClassInfo {
    const char* ClassName;
    const TClassInfo* Parent;
    std::vector<TPropInfo> Properties;
};

// Declares a class's run-time type information, defined beside the class
// with TOOLKIT_CLASS_INFO_DEFINITION, and answers it for the class's objects.
#define TOOLKIT_CLASS_INFO                      \
    static const TClassInfo& StaticClassInfo(); \
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

// Defines Class's information: its name, its parent class's information and
// the TPropInfo entries of the properties it publishes itself.
#define TOOLKIT_CLASS_INFO_DEFINITION(Class, Parent, ...)                                \
    const TClassInfo& Class::StaticClassInfo()                                           \
    {                                                                                    \
        static const TClassInfo info{#Class, &Parent::StaticClassInfo(), {__VA_ARGS__}}; \
        return info;                                                                     \
    }

namespace toolkit {

// Stores value in field and answers true, or answers false when the field
// already holds it: a setter tells its peer and its owner of real changes
// only, so that setting what is there costs the platform nothing.
template <typename Field, typename Value>
bool assignChanged(Field& field, const Value& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// A published ordinal property read and written through its class's own
// accessors.
template <typename Class, int (Class::*Get)() const, void (Class::*Set)(int)>
TPropInfo ordProperty(const char* name)
{
    return {name, [](const TObject& o) { return (static_cast<const Class&>(o).*Get)(); },
            [](TObject& o, int value) { (static_cast<Class&>(o).*Set)(value); }};
}

// A published property that holds an object the class owns.
template <typename Class, typename Held, Held& (Class::*Get)()>
TPropInfo objectProperty(const char* name)
{
    return {name, nullptr, nullptr,
            [](const TObject& o) -> TObject* { return &(const_cast<Class&>(static_cast<const Class&>(o)).*Get)(); }};
}

}  // namespace toolkit

// The published property Name, read by Class's Name() and written by its
// SetName(int), as the class library names its accessors; the one name
// cannot bind a property to another property's accessors.
#define TOOLKIT_ORD_PROPERTY(Class, Name) toolkit::ordProperty<Class, &Class::Name, &Class::Set##Name>(#Name)
// The published property Name holding the Held object that Class's Name()
// answers.
#define TOOLKIT_OBJECT_PROPERTY(Class, Held, Name) toolkit::objectProperty<Class, Held, &Class::Name>(#Name)

// The root of the toolkit's classes.
class TObject {
public:
    virtual ~TObject() = default;
    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const char* ClassName() const { return ClassInfo().ClassName; }
};

// The property probe: the published property `name` of the object's class,
// inherited ones included, compared without regard to case; null when the
// class publishes no property of that name.
// Names of components and properties are identifiers, compared as the class
// library compares them: ASCII letters without regard to case.
bool SameIdentifier(std::string_view a, std::string_view b);

const TPropInfo* GetPropInfo(const TObject& object, std::string_view name);

// Generic access through a probe's answer.
int GetOrdProp(const TObject& object, const TPropInfo& info);
void SetOrdProp(TObject& object, const TPropInfo& info, int value);
TObject* GetObjectProp(const TObject& object, const TPropInfo& info);
