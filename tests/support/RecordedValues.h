#pragma once

#include <map>
#include <string>

// The layout records for a set of names such as "Button1\Top" or
// "DBGrid1\Columns\Width0", read from the store under FormAutoSize, so that a
// test can hold what the controls show against what was recorded.
std::map<std::string, int> recordedValues(const std::map<std::string, int>& names);
