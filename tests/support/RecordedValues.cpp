/*
 * Reads each named record and ignores the map's numbers: "DBGrid1\Columns\Width0" is read as value
 * Width0 of key \FormAutoSize\DBGrid1\Columns.
 */
#include "tests/support/RecordedValues.h"

#include "registry/TRegistry.h"

std::map<std::string, int> recordedValues(const std::map<std::string, int>& names)
{
    std::map<std::string, int> values;
    TRegistry registry(reg::kRead);
    for (const auto& [path, ignored] : names) {
        const auto slash = path.rfind('\\');
        registry.OpenKeyReadOnly("\\FormAutoSize\\" + path.substr(0, slash));
        values[path] = registry.ReadInteger(path.substr(slash + 1));
    }
    return values;
}
