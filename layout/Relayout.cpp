#include "layout/Relayout.h"

#include "layout/Scaling.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TForm.h"
#include "registry/TRegistry.h"
#include "toolkit/TStatusBar.h"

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
};

// Assigns a scaled value; a scaling without one (its reference is 0) leaves
// the control as it is, which is also the guard the steps that test their
// reference value before assigning ask for.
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
    assign(pass.vertical(top), [&](int v) { control.SetTop(v); });
    assign(pass.horizontal(left), [&](int v) { control.SetLeft(v); });
    assign(pass.horizontal(width), [&](int v) { control.SetWidth(v); });
    assign(pass.vertical(height), [&](int v) { control.SetHeight(v); });

    fields.PropInfo = GetPropInfo(control, kFontProperty);
    if (fields.PropInfo) {
        const std::int32_t fontHeight = registry.ReadInteger(kFontHeight);
        // The width is no part of the font's scaling, yet its reference guards it too.
        if (fields.RefWidth != 0) {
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
        assign(pass.horizontal(colWidth), [&](int v) { SetOrdProp(control, *fields.PropInfo, v); });
    }
    fields.PropInfo = GetPropInfo(control, kDefaultRowHeightProperty);
    if (fields.PropInfo) {
        const std::int32_t rowHeight = registry.ReadInteger(kDefaultRowHeight);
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
    // not it raised. A store another program holds locked holds up the
    // window for no longer than kPassWaitLimit in all: the pass then finds
    // its records missing, and the next size change tries again.
    TRegistry registry(reg::kRead, kPassWaitLimit);
    registry.SetRootKey(reg::Key::CurrentUser);
    Pass pass{registry, fields, width, height, pixelsPerInch};
    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (auto* control = dynamic_cast<TControl*>(form.Components(i)))
            relayoutControl(pass, *control);
    }
}

}  // namespace layout
