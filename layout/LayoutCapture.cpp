#include "layout/LayoutCapture.h"

#include "toolkit/TDBGrid.h"
#include "toolkit/TForm.h"
#include "registry/TRegistry.h"
#include "toolkit/TStatusBar.h"

namespace layout {

namespace {

// Opens `name` beneath the current key, making it first when it is missing.
void openSubkey(TRegistry& registry, const std::string& name)
{
    if (!registry.KeyExists(name))
        registry.CreateKey(name);
    registry.OpenKey(name, true);
}

void captureControl(TRegistry& registry, TControl& control, LayoutFields& fields)
{
    registry.OpenKey(fields.KeyName, false);
    openSubkey(registry, control.Name());

    registry.WriteInteger(kTop, control.Top());
    registry.WriteInteger(kLeft, control.Left());
    registry.WriteInteger(kWidth, control.Width());
    registry.WriteInteger(kHeight, control.Height());

    fields.PropInfo = GetPropInfo(control, kFontProperty);
    if (fields.PropInfo) {
        const auto& font = static_cast<const TFont&>(*GetObjectProp(control, *fields.PropInfo));
        registry.WriteInteger(kFontSize, font.Size());
        registry.WriteInteger(kFontHeight, font.Height());
    }

    fields.PropInfo = GetPropInfo(control, kPanelsProperty);
    if (fields.PropInfo) {
        const auto* panels = dynamic_cast<const TStatusPanels*>(GetObjectProp(control, *fields.PropInfo));
        if (panels && panels->Count() > 0) {
            openSubkey(registry, kPanels);
            for (int i = 0; i < panels->Count(); ++i)
                registry.WriteInteger(std::to_string(i), (*panels)[i]->Width());
        }
    }

    fields.PropInfo = GetPropInfo(control, kColumnsProperty);
    if (fields.PropInfo) {
        const auto* columns = dynamic_cast<const TDBGridColumns*>(GetObjectProp(control, *fields.PropInfo));
        if (columns && columns->Count() > 0) {
            openSubkey(registry, kColumns);
            for (int i = 0; i < columns->Count(); ++i) {
                const TColumn& column = *(*columns)[i];
                registry.WriteInteger(indexed(kWidth, i), column.Width());
                registry.WriteInteger(indexed(kFontSize, i), column.Font().Size());
                registry.WriteInteger(indexed(kFontHeight, i), column.Font().Height());
                registry.WriteInteger(indexed(kTitleFontSize, i), column.Title().Font().Size());
                registry.WriteInteger(indexed(kTitleFontHeight, i), column.Title().Font().Height());
            }
        }
    }

    fields.PropInfo = GetPropInfo(control, kDefaultColWidthProperty);
    if (fields.PropInfo)
        registry.WriteInteger(kDefaultColWidth, GetOrdProp(control, *fields.PropInfo));
    fields.PropInfo = GetPropInfo(control, kDefaultRowHeightProperty);
    if (fields.PropInfo)
        registry.WriteInteger(kDefaultRowHeight, GetOrdProp(control, *fields.PropInfo));

    registry.CloseKey();
}

}  // namespace

void CaptureLayout(TForm& form, LayoutFields fields)
{
    fields.RefWidth = form.Width();
    fields.RefHeight = form.Height();
    fields.RefPixelsPerInch = form.PixelsPerInch();
    fields.KeyName = kKeyName;

    // The accessor is freed when the pass ends, whether or not it raised.
    // Start-up may wait longer than a resize for another program's lock, but
    // not without end: past kCaptureWaitLimit the error box says the store
    // is busy.
    TRegistry registry(reg::kAllAccess, kCaptureWaitLimit);
    registry.SetRootKey(reg::Key::CurrentUser);
    if (registry.KeyExists(fields.KeyName))
        registry.DeleteKey(fields.KeyName);
    registry.CreateKey(fields.KeyName);

    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(form.Components(i)))
            captureControl(registry, *control, fields);
    }
    // The records are on disk only once this returns; when the store could
    // not keep them, the error box says so.
    registry.Commit();
}

}  // namespace layout
