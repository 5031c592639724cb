/*
 * Builds the main window's stored definition once and hands out a reference to it, which the
 * TForm1 constructor loads along with a table that maps the handler names stored here to its
 * methods. Fonts used by more than one component are named constants, and column() builds each
 * data grid column from them. The definition lists the form's own settings first, then its
 * components in creation order.
 */
#include "app/Form1Definition.h"

namespace {

const TFontDefinition kSansSerif19{"MS Sans Serif", -19};
const TFontDefinition kColumnFont{"新細明體", -16, ANSI_CHARSET};
const TFontDefinition kColumnTitleFont{"標楷體", -19, CHINESEBIG5_CHARSET};

// Every data grid column gets the same cell and title fonts, a centred title, and starts visible
// and not expanded, so the title is the only thing that varies between calls.
TColumnDefinition column(const char* title)
{
    return {.Title = title, .Font = kColumnFont, .TitleFont = kColumnTitleFont,
            .TitleAlignment = TAlignment::taCenter, .Expanded = false, .Visible = true};
}

}  // namespace

// The function-local static is built on the first call only, and C++ guarantees that first
// initialisation runs once even across threads. The returned reference stays valid for the rest of
// the program.
const TFormDefinition& Form1Definition()
{
    // OnCreate, OnResize and each OnClick hold handler names rather than functions, so each name
    // must match a key in the table the TForm1 constructor passes to Load.
    static const TFormDefinition definition{
        .Name = "Form1",
        .Caption = "Form1",
        .Bounds = {602, 101, 800, 600},
        .Color = clBtnFace,
        .Font = {"MS Sans Serif", -19, DEFAULT_CHARSET, clWindowText, 0},
        .PixelsPerInch = 96,
        .TextHeight = 24,
        .OldCreateOrder = false,
        .AutoScroll = true,
        .OnCreate = "FormCreate",
        .OnResize = "FormResize",
        .Components = {
            TLabelDefinition{.Control = {.Name = "Label1", .Bounds = {64, 112, 56, 24}, .Font = kSansSerif19},
                             .Caption = "Label1", .AutoSize = true},
            TShapeDefinition{.Control = {.Name = "Shape1", .Bounds = {336, 16, 65, 65}}},
            TButtonDefinition{.Control = {.Name = "Button1", .Bounds = {128, 64, 129, 49},
                                          .Font = TFontDefinition{"MS Sans Serif", -16}, .TabOrder = 0},
                              .Caption = "Button1", .OnClick = "Button1Click"},
            TMemoDefinition{.Control = {.Name = "Memo1", .Bounds = {440, 72, 185, 89}, .TabOrder = 1},
                            .Lines = {"Memo1"}},
            TEditDefinition{.Control = {.Name = "Edit1", .Bounds = {88, 144, 121, 32}, .TabOrder = 2},
                            .Text = "Edit1", .AutoSize = true},
            TRadioButtonDefinition{.Control = {.Name = "RadioButton1", .Bounds = {240, 144, 113, 17}, .TabOrder = 3},
                                   .Caption = "RadioButton1"},
            TPanelDefinition{.Control = {.Name = "Panel1", .Bounds = {88, 400, 185, 73}, .Font = kSansSerif19,
                                         .TabOrder = 4},
                             .Caption = "Panel1"},
            // The stored left, top and width are the aligned ones for a
            // client area of 792 by 573.
            TStatusBarDefinition{.Control = {.Name = "StatusBar1", .Bounds = {0, 544, 792, 29}},
                                 .Panels = {{"DATE TIME", 100}, {"TEXT", 60}, {"", 50}},
                                 .SimplePanel = false, .Align = TAlign::alBottom, .SizeGrip = true,
                                 .UseSystemFont = true},
            TDBGridDefinition{.Control = {.Name = "DBGrid1", .Bounds = {344, 192, 441, 345},
                                          .Font = TFontDefinition{"標楷體", -16, ANSI_CHARSET}, .TabOrder = 6},
                              .TitleFont = TFontDefinition{"MS Sans Serif", -11},
                              .Columns = {column("A"), column("BC"), column("DEF"), column("GH"), column("")},
                              .DataSource = "", .DefaultColWidth = 64},
            TStringGridDefinition{.Control = {.Name = "StringGrid1", .Bounds = {16, 224, 320, 120}, .TabOrder = 7},
                                  .ColWidths = {64, 64, 58, 64, 64}},
            TDataSourceDefinition{.Name = "DataSource1"},
        },
    };
    return definition;
}
