#include "Relayout.h"

#include "Scaling.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TRegistry.h"
#include "TStatusBar.h"

namespace layout {

namespace {

struct Pass {
    TRegistry& registry;
    LayoutFields& fields;
    std::int32_t width, height, pixelsPerInch;

    std::optional<std::int32_t> horizontal(std::int32_t v) const { return Scale(width, v, fields.RefWidth); }
    std::optional<std::int32_t> vertical(std::int32_t v) const { return Scale(height, v, fields.RefHeight); }
    std::optional<std::int32_t> font(std::int32_t h) const
    {
        return ScaleFont(height, pixelsPerInch, h, fields.RefPixelsPerInch, fields.RefHeight);
    }
    bool widthKnown() const { return fields.RefWidth != 0; }
    bool heightKnown() const { return fields.RefHeight != 0; }
};

template <typename Setter>
void assign(const std::optional<std::int32_t>& value, Setter set)
{
    if (value)
        set(*value);
}

void relayoutControl(Pass& pass, TControl& control)
{
    TRegistry& registry = pass.registry;
    LayoutFields& fields = pass.fields;
    if (!registry.OpenKeyReadOnly(fields.KeyName + "\\" + control.Name())) {
        registry.CloseKey();
        return;
    }

    const std::int32_t top = registry.ReadInteger(kTop);
    const std::int32_t left = registry.ReadInteger(kLeft);
    const std::int32_t width = registry.ReadInteger(kWidth);
    const std::int32_t height = registry.ReadInteger(kHeight);
    if (pass.heightKnown())
        assign(pass.vertical(top), [&](int v) { control.SetTop(v); });
    if (pass.widthKnown())
        assign(pass.horizontal(left), [&](int v) { control.SetLeft(v); });
    if (pass.widthKnown())
        assign(pass.horizontal(width), [&](int v) { control.SetWidth(v); });
    if (pass.heightKnown())
        assign(pass.vertical(height), [&](int v) { control.SetHeight(v); });

    fields.PropInfo = GetPropInfo(control, kFontProperty);
    if (fields.PropInfo) {
        const std::int32_t fontHeight = registry.ReadInteger(kFontHeight);
        if (fields.RefPixelsPerInch != 0 && pass.widthKnown() && pass.heightKnown()) {
            auto& font = static_cast<TFont&>(*GetObjectProp(control, *fields.PropInfo));
            assign(pass.font(fontHeight), [&](int v) { font.SetHeight(v); });
        }
    }

    fields.PropInfo = GetPropInfo(control, kPanelsProperty);
    if (fields.PropInfo) {
        auto* panels = dynamic_cast<TStatusPanels*>(GetObjectProp(control, *fields.PropInfo));
        if (panels && panels->Count() > 0) {
            registry.OpenKeyReadOnly(kPanels);
            for (int i = 0; i < panels->Count(); ++i) {
                const std::int32_t panelWidth = registry.ReadInteger(std::to_string(i));
                assign(pass.horizontal(panelWidth), [&](int v) { (*panels)[i]->SetWidth(v); });
            }
        }
    }

    fields.PropInfo = GetPropInfo(control, kColumnsProperty);
    if (fields.PropInfo) {
        auto* columns = dynamic_cast<TDBGridColumns*>(GetObjectProp(control, *fields.PropInfo));
        if (columns && columns->Count() > 0) {
            registry.OpenKeyReadOnly(kColumns);
            for (int i = 0; i < columns->Count(); ++i) {
                TColumn& column = *(*columns)[i];
                assign(pass.horizontal(registry.ReadInteger(indexed(kWidth, i))),
                       [&](int v) { column.SetWidth(v); });
                assign(pass.font(registry.ReadInteger(indexed(kFontHeight, i))),
                       [&](int v) { column.Font().SetHeight(v); });
                assign(pass.font(registry.ReadInteger(indexed(kTitleFontHeight, i))),
                       [&](int v) { column.Title().Font().SetHeight(v); });
            }
        }
    }

    fields.PropInfo = GetPropInfo(control, kDefaultColWidthProperty);
    if (fields.PropInfo) {
        const std::int32_t colWidth = registry.ReadInteger(kDefaultColWidth);
        if (pass.widthKnown())
            assign(pass.horizontal(colWidth), [&](int v) { SetOrdProp(control, *fields.PropInfo, v); });
    }
    fields.PropInfo = GetPropInfo(control, kDefaultRowHeightProperty);
    if (fields.PropInfo) {
        const std::int32_t rowHeight = registry.ReadInteger(kDefaultRowHeight);
        if (pass.heightKnown())
            assign(pass.vertical(rowHeight), [&](int v) { SetOrdProp(control, *fields.PropInfo, v); });
    }

    registry.CloseKey();
}

}  // namespace

void Relayout(TForm& form, LayoutFields fields)
{
    const std::int32_t width = form.Width();
    const std::int32_t height = form.Height();
    const std::int32_t pixelsPerInch = form.PixelsPerInch();
    // The accessor reads only, and is freed when the pass ends, whether or
    // not it raised.
    TRegistry registry(reg::kRead);
    registry.SetRootKey(reg::Key::CurrentUser);
    Pass pass{registry, fields, width, height, pixelsPerInch};
    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(form.Components(i)))
            relayoutControl(pass, *control);
    }
}

}  // namespace layout
