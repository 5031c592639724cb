#pragma once

// The layout record format that capture writes and re-layout reads back:
// under HKEY_CURRENT_USER\<key name>, one key per visual control named after
// it, holding double-word values, with the status bar's panel widths in a
// "Panels" subkey and a data grid's columns in a "Columns" subkey.

#include <cstdint>
#include <string>

namespace layout {

inline constexpr const char* kKeyName = "FormAutoSize";

inline constexpr const char* kTop = "Top";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kWidth = "Width";
inline constexpr const char* kHeight = "Height";
inline constexpr const char* kFontSize = "FontSize";
inline constexpr const char* kFontHeight = "FontHeight";
inline constexpr const char* kDefaultColWidth = "DefaultColWidth";
inline constexpr const char* kDefaultRowHeight = "DefaultRowHeight";
inline constexpr const char* kPanels = "Panels";
inline constexpr const char* kColumns = "Columns";
inline constexpr const char* kTitleFontSize = "TitleFontSize";
inline constexpr const char* kTitleFontHeight = "TitleFontHeight";

// The property names the probe is asked about.
inline constexpr const char* kFontProperty = "Font";
inline constexpr const char* kPanelsProperty = "Panels";
inline constexpr const char* kColumnsProperty = "Columns";
inline constexpr const char* kDefaultColWidthProperty = "DefaultColWidth";
inline constexpr const char* kDefaultRowHeightProperty = "DefaultRowHeight";

// A per-item value name: the name followed by the index in decimal.
inline std::string indexed(const char* name, int index) { return name + std::to_string(index); }

}  // namespace layout
