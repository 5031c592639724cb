#pragma once

#include "toolkit/TControl.h"

#include <string>
#include <vector>

// Several lines of editable text.
class TMemo : public TControl {
public:
    explicit TMemo(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    // The text's lines; text without a line break is one line.
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& lines);

    // Whether the tab key types a tab into the text; by default it moves
    // the focus on, as in every other control.
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool wantTabs);

private:
    std::vector<std::string> lines_{""};
    bool wantTabs_ = false;
};
