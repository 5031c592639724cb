#pragma once

#include <string>
#include <string_view>
#include <vector>

class TObject;
struct TClassInfo;

// One published property: its name, the class that publishes it, and the
// accessors the property probe's callers use. An ordinal property has getOrd
// and setOrd; a property holding an object has getObject. Properties that no
// caller reads generically have no accessors.
struct TPropInfo {
    const char* Name;
    const TClassInfo* Owner;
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
