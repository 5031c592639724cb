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

struct TLabelDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::string Caption{};
    std::optional<TFontDefinition> Font;  // none: ParentFont
    bool AutoSize = true;
};

struct TShapeDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    TShapeType Shape = TShapeType::stRectangle;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TPenStyle PenStyle = TPenStyle::psSolid;
};

struct TButtonDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::string Caption{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
    std::string OnClick;  // a handler's name; empty for none
};

struct TMemoDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::vector<std::string> Lines{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
};

struct TEditDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::string Text{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
    bool AutoSize = true;
};

struct TRadioButtonDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::string Caption{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
};

struct TPanelDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::string Caption{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
};

struct TStatusPanelDefinition {
    std::string Text{};
    int Width{};
};

struct TStatusBarDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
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
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::optional<TFontDefinition> Font{};
    std::optional<TFontDefinition> TitleFont{};
    std::vector<TColumnDefinition> Columns{};
    std::string DataSource;  // a component's name; empty for none
    int TabOrder = -1;
    int DefaultColWidth = 64;
};

struct TStringGridDefinition {
    std::string Name{};
    TBoundsDefinition Bounds{};
    std::optional<TFontDefinition> Font{};
    int TabOrder = -1;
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
