/*
 * Builds the sample window's layout records from one table, kRecords, and walks them four ways:
 * writeTree stores them in a hive, recordMap mirrors them in nested maps, recordPaths lists the
 * keys a pass opens, and the two readPass overloads make the same opens and reads against a hive
 * or the maps. Every function iterates kRecords in order and branches on the same Record fields,
 * so the tree, the maps, the paths and the reads agree only while those branches stay alike.
 */
#include "bench/StorePass.h"

#include "layout/LayoutRecords.h"
#include "registry/TRegistry.h"

#include <string>
#include <vector>

namespace bench {

namespace {

using namespace layout;

// One control's record: whether it has font values, how many panel widths and grid columns it
// keeps in subkeys (zero for none), and whether it holds the two grid defaults.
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
    // Deleting first keeps values of an earlier tree from surviving beside the new ones.
    registry.DeleteKey(kKeyName);
    registry.CreateKey(kKeyName);
    for (const Record& record : kRecords) {
        // Each record starts from kKeyName again, then opens or creates its own key beneath it.
        registry.OpenKey(kKeyName, false);
        registry.OpenKey(record.name, true);
        for (const char* value : {kTop, kLeft, kWidth, kHeight})
            registry.WriteInteger(value, 64);
        if (record.font) {
            registry.WriteInteger(kFontSize, 12);
            registry.WriteInteger(kFontHeight, -16);
        }
        if (record.panels) {
            // Panels is opened from inside the record's key, so StatusBar1's three widths land in
            // FormAutoSize\StatusBar1\Panels as "0", "1" and "2".
            registry.OpenKey(kPanels, true);
            for (int i = 0; i < record.panels; ++i)
                registry.WriteInteger(std::to_string(i), 100);
        }
        if (record.columns) {
            registry.OpenKey(kColumns, true);
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                // DBGrid1's five columns give 25 values here, Width0 through TitleFontHeight4.
                for (const char* value : {kWidth, kFontSize, kFontHeight, kTitleFontSize, kTitleFontHeight})
                    registry.WriteInteger(value + n, 64);
            }
        }
        // These go to whatever key is open now, which is the record's own key only because no
        // record in kRecords has both a subkey and grid defaults.
        if (record.gridDefaults) {
            registry.WriteInteger(kDefaultColWidth, 64);
            registry.WriteInteger(kDefaultRowHeight, 24);
        }
        registry.CloseKey();
    }
    registry.Commit();
}

RecordMap recordMap()
{
    RecordMap records;
    for (const Record& record : kRecords) {
        // operator[] creates the inner map, so every record gets an entry even before its values
        // are set.
        auto& values = records[std::string(kKeyName) + "\\" + record.name];
        for (const char* value : {kTop, kLeft, kWidth, kHeight})
            values[value] = 64;
        if (record.font) {
            values[kFontSize] = 12;
            values[kFontHeight] = -16;
        }
        for (int i = 0; i < record.panels; ++i)
            records[std::string(kKeyName) + "\\" + record.name + "\\" + kPanels][std::to_string(i)] = 100;
        for (int i = 0; i < record.columns; ++i) {
            // The map's grid defaults below always go in the record's own map, matching writeTree
            // only under the same kRecords rule.
            auto& columns = records[std::string(kKeyName) + "\\" + record.name + "\\" + kColumns];
            for (const char* value : {kWidth, kFontSize, kFontHeight, kTitleFontSize, kTitleFontHeight})
                columns[value + std::to_string(i)] = 64;
        }
        if (record.gridDefaults) {
            values[kDefaultColWidth] = 64;
            values[kDefaultRowHeight] = 24;
        }
    }
    return records;
}

// The open lambda points current at the found map, or at nothing, and a record whose key is absent
// is skipped whole; at() throws std::out_of_range for a missing value name.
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
        path = std::string(kKeyName) + "\\" + record.name;
        if (!open(path))
            continue;
        for (const char* value : {kTop, kLeft, kWidth, kHeight})
            read(value);
        // Only FontHeight is read, not FontSize, and only three of the five column values below:
        // 40 bounds plus 9 font heights, 3 panels, 15 column values and 2 defaults make 69 reads.
        if (record.font)
            read(kFontHeight);
        if (record.panels) {
            open(path + "\\" + kPanels);
            for (int i = 0; i < record.panels; ++i)
                read(std::to_string(i));
        }
        if (record.columns) {
            open(path + "\\" + kColumns);
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                for (const char* value : {kWidth, kFontHeight, kTitleFontHeight})
                    read(value + n);
            }
        }
        if (record.gridDefaults) {
            read(kDefaultColWidth);
            read(kDefaultRowHeight);
        }
    }
    return reads;
}

std::vector<std::string> recordPaths()
{
    // Twelve paths in all: ten record keys, with StatusBar1's Panels and DBGrid1's Columns each
    // right after its record.
    std::vector<std::string> paths;
    for (const Record& record : kRecords) {
        const std::string path = std::string(kKeyName) + "\\" + record.name;
        paths.push_back(path);
        if (record.panels)
            paths.push_back(path + "\\" + kPanels);
        if (record.columns)
            paths.push_back(path + "\\" + kColumns);
    }
    return paths;
}

// Returns the number of reads, so that a change to the pass shows in the output.
int readPass(reg::Service& hive, std::int64_t& sum)
{
    int reads = 0;
    auto read = [&](TRegistry& registry, const std::string& name) {
        sum += registry.ReadInteger(name);
        ++reads;
    };
    // One read-only accessor serves the whole pass, rooted at the current user's key as capture
    // writes it.
    TRegistry registry(hive, reg::kRead);
    registry.SetRootKey(reg::Key::CurrentUser);
    for (const Record& record : kRecords) {
        if (!registry.OpenKeyReadOnly(std::string(kKeyName) + "\\" + record.name))
            continue;
        for (const char* value : {kTop, kLeft, kWidth, kHeight})
            read(registry, value);
        if (record.font)
            read(registry, kFontHeight);
        if (record.panels) {
            // Opened from inside the record's key, as writeTree made it.
            registry.OpenKeyReadOnly(kPanels);
            for (int i = 0; i < record.panels; ++i)
                read(registry, std::to_string(i));
        }
        if (record.columns) {
            registry.OpenKeyReadOnly(kColumns);
            for (int i = 0; i < record.columns; ++i) {
                const std::string n = std::to_string(i);
                for (const char* value : {kWidth, kFontHeight, kTitleFontHeight})
                    read(registry, value + n);
            }
        }
        if (record.gridDefaults) {
            read(registry, kDefaultColWidth);
            read(registry, kDefaultRowHeight);
        }
        // Closes the record or subkey left open before the next record's path is opened.
        registry.CloseKey();
    }
    return reads;
}

}  // namespace bench
