#include "bench/StorePass.h"

#include "registry/TRegistry.h"

#include <string>
#include <vector>

namespace bench {

namespace {

struct Record {
    const char* name;
    bool font;
    int panels;
    int columns;
    bool gridDefaults;
};

// The sample window's records in creation order.
const std::vector<Record> kRecords = {
    {"Label1", true, 0, 0, false},     {"Shape1", false, 0, 0, false},   {"Button1", true, 0, 0, false},
    {"Memo1", true, 0, 0, false},      {"Edit1", true, 0, 0, false},     {"RadioButton1", true, 0, 0, false},
    {"Panel1", true, 0, 0, false},     {"StatusBar1", true, 3, 0, false}, {"DBGrid1", true, 0, 5, false},
    {"StringGrid1", true, 0, 0, true},
};

}  // namespace

void writeTree(reg::Service& hive)
{
    TRegistry registry(hive);
    registry.DeleteKey("FormAutoSize");
    registry.CreateKey("FormAutoSize");
    for (const Record& record : kRecords) {
        registry.OpenKey("FormAutoSize", false);
        registry.OpenKey(record.name, true);
        for (const char* value : {"Top", "Left", "Width", "Height"})
            registry.WriteInteger(value, 64);
        if (record.font) {
            registry.WriteInteger("FontSize", 12);
            registry.WriteInteger("FontHeight", -16);
        }
        if (record.panels) {
            registry.OpenKey("Panels", true);
            for (int i = 0; i < record.panels; ++i)
                registry.WriteInteger(std::to_string(i), 100);
        }
        if (record.columns) {
            registry.OpenKey("Columns", true);
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                for (const char* value : {"Width", "FontSize", "FontHeight", "TitleFontSize", "TitleFontHeight"})
                    registry.WriteInteger(value + n, 64);
            }
        }
        if (record.gridDefaults) {
            registry.WriteInteger("DefaultColWidth", 64);
            registry.WriteInteger("DefaultRowHeight", 24);
        }
        registry.CloseKey();
    }
    registry.Commit();
}

RecordMap recordMap()
{
    RecordMap records;
    for (const Record& record : kRecords) {
        auto& values = records["FormAutoSize\\" + std::string(record.name)];
        for (const char* value : {"Top", "Left", "Width", "Height"})
            values[value] = 64;
        if (record.font) {
            values["FontSize"] = 12;
            values["FontHeight"] = -16;
        }
        for (int i = 0; i < record.panels; ++i)
            records["FormAutoSize\\" + std::string(record.name) + "\\Panels"][std::to_string(i)] = 100;
        for (int i = 0; i < record.columns; ++i) {
            auto& columns = records["FormAutoSize\\" + std::string(record.name) + "\\Columns"];
            for (const char* value : {"Width", "FontSize", "FontHeight", "TitleFontSize", "TitleFontHeight"})
                columns[value + std::to_string(i)] = 64;
        }
        if (record.gridDefaults) {
            values["DefaultColWidth"] = 64;
            values["DefaultRowHeight"] = 24;
        }
    }
    return records;
}

int readPass(const RecordMap& records, std::int64_t& sum)
{
    int reads = 0;
    const std::map<std::string, std::int32_t>* current = nullptr;
    std::string path;
    auto open = [&](const std::string& key) {
        const auto found = records.find(key);
        current = found == records.end() ? nullptr : &found->second;
        return current != nullptr;
    };
    auto read = [&](const std::string& name) {
        sum += current->at(name);
        ++reads;
    };
    for (const Record& record : kRecords) {
        path = std::string("FormAutoSize\\") + record.name;
        if (!open(path))
            continue;
        for (const char* value : {"Top", "Left", "Width", "Height"})
            read(value);
        if (record.font)
            read("FontHeight");
        if (record.panels) {
            open(path + "\\Panels");
            for (int i = 0; i < record.panels; ++i)
                read(std::to_string(i));
        }
        if (record.columns) {
            open(path + "\\Columns");
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                for (const char* value : {"Width", "FontHeight", "TitleFontHeight"})
                    read(value + n);
            }
        }
        if (record.gridDefaults) {
            read("DefaultColWidth");
            read("DefaultRowHeight");
        }
    }
    return reads;
}

// Returns the number of reads, so that a change to the pass shows in the output.
int readPass(reg::Service& hive, std::int64_t& sum)
{
    int reads = 0;
    auto read = [&](TRegistry& registry, const std::string& name) {
        sum += registry.ReadInteger(name);
        ++reads;
    };
    TRegistry registry(hive, reg::kRead);
    registry.SetRootKey(reg::Key::CurrentUser);
    for (const Record& record : kRecords) {
        if (!registry.OpenKeyReadOnly(std::string("FormAutoSize\\") + record.name))
            continue;
        for (const char* value : {"Top", "Left", "Width", "Height"})
            read(registry, value);
        if (record.font)
            read(registry, "FontHeight");
        if (record.panels) {
            registry.OpenKeyReadOnly("Panels");
            for (int i = 0; i < record.panels; ++i)
                read(registry, std::to_string(i));
        }
        if (record.columns) {
            registry.OpenKeyReadOnly("Columns");
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                for (const char* value : {"Width", "FontHeight", "TitleFontHeight"})
                    read(registry, value + n);
            }
        }
        if (record.gridDefaults) {
            read(registry, "DefaultColWidth");
            read(registry, "DefaultRowHeight");
        }
        registry.CloseKey();
    }
    return reads;
}

}  // namespace bench
