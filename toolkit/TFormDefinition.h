#pragma once

// A form's stored definition: the form's settings and its components in
// creation order, each with the settings the definition gives it. Fields left
// at their defaults are the class defaults. TForm::Load builds a form from it.

#include "toolkit/Types.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

struct TFontDefinition {
    std::string Name{};
    int Height{};
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};

struct TBoundsDefinition {
    int Left, Top, Width, Height;
};

// What every control's definition gives it: its name, its place on the form,
// a font of its own (none: ParentFont) and its place in the tab order (-1:
// none given).
struct TControlDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
};

struct TLabelDefinition {
    TControlDefinition Control{};
    std::string Caption{};
    bool AutoSize = true;
};

struct TShapeDefinition {
    TControlDefinition Control{};
    TShapeType Shape = TShapeType::stRectangle;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TPenStyle PenStyle = TPenStyle::psSolid;
};

struct TButtonDefinition {
    TControlDefinition Control{};
    std::string Caption{};
    std::string OnClick;  // a handler's name; empty for none
};

struct TMemoDefinition {
    TControlDefinition Control{};
    std::vector<std::string> Lines{};
};

struct TEditDefinition {
    TControlDefinition Control{};
    std::string Text{};
    bool AutoSize = true;
};

struct TRadioButtonDefinition {
    TControlDefinition Control{};
    std::string Caption{};
};

struct TPanelDefinition {
    TControlDefinition Control{};
    std::string Caption{};
};

struct TStatusPanelDefinition {
    std::string Text{};
    int Width{};
};

struct TStatusBarDefinition {
    TControlDefinition Control{};
    std::vector<TStatusPanelDefinition> Panels{};
    bool SimplePanel = false;
    TAlign Align = TAlign::alBottom;
    bool SizeGrip = true;
    bool UseSystemFont = true;
};

struct TColumnDefinition {
    std::string Title{};
    TFontDefinition Font{};
    TFontDefinition TitleFont{};
    TAlignment TitleAlignment = TAlignment::taLeftJustify;
    bool Expanded = false;
    bool Visible = true;
};

struct TDBGridDefinition {
    TControlDefinition Control{};
    std::optional<TFontDefinition> TitleFont{};
    std::vector<TColumnDefinition> Columns{};
    std::string DataSource;  // a component's name; empty for none
    int DefaultColWidth = 64;
};

struct TStringGridDefinition {
    TControlDefinition Control{};
    int ColCount = 5;
    int RowCount = 5;
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    std::vector<int> ColWidths;  // empty: every column DefaultColWidth wide
    TScrollStyle ScrollBars = TScrollStyle::ssBoth;
};

struct TDataSourceDefinition {
    std::string Name{};
    std::string DataSet{};  // empty for none
};

using TComponentDefinition =
    std::variant<TLabelDefinition, TShapeDefinition, TButtonDefinition, TMemoDefinition, TEditDefinition,
                 TRadioButtonDefinition, TPanelDefinition, TStatusBarDefinition, TDBGridDefinition,
                 TStringGridDefinition, TDataSourceDefinition>;

struct TFormDefinition {
    std::string Name{};
    std::string Caption{};
    TBoundsDefinition Bounds;  // outer size, position as designed
    TColor Color = clBtnFace;
    TFontDefinition Font{};
    int PixelsPerInch = 96;    // the screen metrics the definition was made at
    int TextHeight = 24;
    bool OldCreateOrder = false;
    bool AutoScroll = true;
    std::string OnCreate{};
    std::string OnResize{};
    std::vector<TComponentDefinition> Components{};
};
