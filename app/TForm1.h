/*
 * The window builds its components from Form1Definition in its constructor, then fills each
 * published pointer with the component of the same name. FormCreate records the controls' layout
 * into the five private fields through Fields(), FormResize re-lays out the controls from those
 * records, and ClientAreaReframed takes the records again, so a capture must come before any
 * re-layout.
 */
#pragma once

#include "toolkit/TButton.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TDataSource.h"
#include "toolkit/TEdit.h"
#include "toolkit/TForm.h"
#include "toolkit/TLabel.h"
#include "toolkit/TMemo.h"
#include "toolkit/TPanel.h"
#include "toolkit/TRadioButton.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/TStringGrid.h"

#include "layout/LayoutFields.h"

#include <cstdint>
#include <string>

// The program's one window: it records its controls' layout when it is
// created and keeps them in proportion whenever its size changes.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);

    // Each pointer stays null until the constructor binds it; the dynamic_cast also leaves it null
    // when the component found has another type.
    TButton* Button1 = nullptr;
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TPanel* Panel1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TShape* Shape1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormResize(TObject* Sender);
    void Button1Click(TObject* Sender);

    const std::string& KeyName() const { return FKeyName; }
    const TPropInfo* PropInfo() const { return FPropInfo; }
    std::int32_t RefWidth() const { return FRefWidth; }
    std::int32_t RefHeight() const { return FRefHeight; }
    std::int32_t RefPixelsPerInch() const { return FRefPixelsPerInch; }

protected:
    void ClientAreaReframed() override;

private:
    // Bundles the five fields below so the layout functions can read and write them in place.
    layout::LayoutFields Fields();

    // These stay empty or zero until the first capture fills them; the public accessors only read
    // them.
    std::string FKeyName;
    const TPropInfo* FPropInfo = nullptr;
    std::int32_t FRefWidth = 0;
    std::int32_t FRefHeight = 0;
    std::int32_t FRefPixelsPerInch = 0;
};

extern TForm1* Form1;
