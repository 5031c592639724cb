#pragma once

#include "toolkit/TControl.h"

#include <string>
#include <vector>

// Several lines of editable text.
class TMemo : public TControl {
public:
    explicit TMemo(TComponent* AOwner);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
};
