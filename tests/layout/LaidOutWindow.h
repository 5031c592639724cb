#pragma once

// The program's window for the re-layout suites: made as the program makes
// it, sized as the windowing system sizes it, and read back as every value a
// pass assigns.

#include "app/TForm1.h"
#include "toolkit/TApplication.h"

#include <map>
#include <memory>
#include <string>

using Values = std::map<std::string, int>;

inline std::unique_ptr<TForm1> createWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    return form;
}

// The windowing system's size change: new outer bounds, the notice, and the
// event loop's turn after the handler, in which the scroll range catches up.
inline void resize(TForm1& form, int width, int height)
{
    form.SetBounds(form.Left(), form.Top(), width, height);
    form.WindowResized();
    Application->ProcessMessages();
}

// Every value a pass assigns, as the controls hold it now, named as in the
// records ("Button1\Top", "StatusBar1\Panels\0", "DBGrid1\Columns\Width0").
inline Values held(const TForm1& form)
{
    Values values;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* control = dynamic_cast<const TControl*>(form.Components(i));
        if (!control)
            continue;
        const std::string name = control->Name();
        values[name + "\\Top"] = control->Top();
        values[name + "\\Left"] = control->Left();
        values[name + "\\Width"] = control->Width();
        values[name + "\\Height"] = control->Height();
        if (GetPropInfo(*control, "Font"))
            values[name + "\\FontHeight"] = control->Font().Height();
    }
    for (int i = 0; i < form.StatusBar1->Panels().Count(); ++i)
        values["StatusBar1\\Panels\\" + std::to_string(i)] = form.StatusBar1->Panels()[i]->Width();
    for (int i = 0; i < form.DBGrid1->Columns().Count(); ++i) {
        const TColumn& column = *form.DBGrid1->Columns()[i];
        const std::string n = std::to_string(i);
        values["DBGrid1\\Columns\\Width" + n] = column.Width();
        values["DBGrid1\\Columns\\FontHeight" + n] = column.Font().Height();
        values["DBGrid1\\Columns\\TitleFontHeight" + n] = column.Title().Font().Height();
    }
    values["StringGrid1\\DefaultColWidth"] = form.StringGrid1->DefaultColWidth();
    values["StringGrid1\\DefaultRowHeight"] = form.StringGrid1->DefaultRowHeight();
    return values;
}
