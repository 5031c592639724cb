#include "app/TForm1.h"

#include "app/Form1Definition.h"
#include "layout/LayoutCapture.h"
#include "layout/Relayout.h"

TForm1* Form1 = nullptr;

namespace {

// Binds a published field to the component of its name, as loading a form
// from its definition does.
template <typename Component>
void bind(TForm& form, Component*& field, const char* name)
{
    field = dynamic_cast<Component*>(form.FindComponent(name));
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    Load(Form1Definition(), {
                                {"FormCreate", [this](TObject* sender) { FormCreate(sender); }},
                                {"FormResize", [this](TObject* sender) { FormResize(sender); }},
                                {"Button1Click", [this](TObject* sender) { Button1Click(sender); }},
                            });
    bind(*this, Button1, "Button1");
    bind(*this, Memo1, "Memo1");
    bind(*this, Edit1, "Edit1");
    bind(*this, Label1, "Label1");
    bind(*this, RadioButton1, "RadioButton1");
    bind(*this, Panel1, "Panel1");
    bind(*this, StatusBar1, "StatusBar1");
    bind(*this, DBGrid1, "DBGrid1");
    bind(*this, DataSource1, "DataSource1");
    bind(*this, StringGrid1, "StringGrid1");
    bind(*this, Shape1, "Shape1");
}

layout::LayoutFields TForm1::Fields() { return {FKeyName, FPropInfo, FRefWidth, FRefHeight, FRefPixelsPerInch}; }

void TForm1::FormCreate(TObject*) { layout::CaptureLayout(*this, Fields()); }

void TForm1::FormResize(TObject*) { layout::Relayout(*this, Fields()); }

// The records must describe the client area the user sees; a window manager
// that framed the window only once it was shown changed that area after
// FormCreate recorded it.
void TForm1::ClientAreaReframed() { layout::CaptureLayout(*this, Fields()); }

void TForm1::Button1Click(TObject*) { StringGrid1->SetDefaultColWidth(20); }
