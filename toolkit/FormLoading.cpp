#include "toolkit/FormLoading.h"

#include "toolkit/TButton.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TDataSource.h"
#include "toolkit/TEdit.h"
#include "toolkit/TLabel.h"
#include "toolkit/TMemo.h"
#include "toolkit/TPanel.h"
#include "toolkit/TRadioButton.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/TStringGrid.h"

#include <variant>

using toolkit::findHandler;
using toolkit::fontFrom;

TFont toolkit::fontFrom(const TFontDefinition& definition)
{
    return TFont(definition.Name, definition.Height, definition.Charset, definition.Color, definition.Style);
}

TNotifyEvent toolkit::findHandler(const TForm::THandlerTable& handlers, const std::string& name)
{
    if (name.empty())
        return {};
    const auto found = handlers.find(name);
    return found == handlers.end() ? TNotifyEvent{} : found->second;
}

namespace {

void setBounds(TControl& control, const TBoundsDefinition& bounds)
{
    control.SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

// A font in the definition is the control's own even when it equals the
// form's, as a stored ParentFont of False says.
void setOwnFont(TControl& control, const std::optional<TFontDefinition>& font)
{
    if (!font)
        return;
    control.SetParentFont(false);
    control.Font().Assign(fontFrom(*font));
}

// Creates one component of a definition, owned by and placed on the form.
class ComponentLoader {
public:
    ComponentLoader(TForm& form, const TForm::THandlerTable& handlers) : form_(form), handlers_(handlers) {}

    template <typename Control>
    Control& place(const std::string& name)
    {
        auto* control = new Control(&form_);
        control->SetName(name);
        control->SetParent(&form_);
        return *control;
    }

    void operator()(const TLabelDefinition& d)
    {
        auto& label = place<TLabel>(d.Name);
        label.SetAutoSize(false);
        setBounds(label, d.Bounds);
        setOwnFont(label, d.Font);
        label.SetCaption(d.Caption);
        label.SetAutoSize(d.AutoSize);
    }
    void operator()(const TShapeDefinition& d)
    {
        auto& shape = place<TShape>(d.Name);
        setBounds(shape, d.Bounds);
        shape.SetShape(d.Shape);
        shape.SetBrush(d.BrushColor, d.BrushStyle);
        shape.SetPen(d.PenColor, d.PenWidth, d.PenStyle);
    }
    void operator()(const TButtonDefinition& d)
    {
        auto& button = place<TButton>(d.Name);
        setBounds(button, d.Bounds);
        setOwnFont(button, d.Font);
        button.SetCaption(d.Caption);
        button.SetTabOrder(d.TabOrder);
        button.OnClick = findHandler(handlers_, d.OnClick);
    }
    void operator()(const TMemoDefinition& d)
    {
        auto& memo = place<TMemo>(d.Name);
        setBounds(memo, d.Bounds);
        setOwnFont(memo, d.Font);
        memo.SetLines(d.Lines);
        memo.SetTabOrder(d.TabOrder);
    }
    void operator()(const TEditDefinition& d)
    {
        auto& edit = place<TEdit>(d.Name);
        edit.SetAutoSize(false);
        setBounds(edit, d.Bounds);
        setOwnFont(edit, d.Font);
        edit.SetText(d.Text);
        edit.SetTabOrder(d.TabOrder);
        edit.SetAutoSize(d.AutoSize);
    }
    void operator()(const TRadioButtonDefinition& d)
    {
        auto& radio = place<TRadioButton>(d.Name);
        setBounds(radio, d.Bounds);
        setOwnFont(radio, d.Font);
        radio.SetCaption(d.Caption);
        radio.SetTabOrder(d.TabOrder);
    }
    void operator()(const TPanelDefinition& d)
    {
        auto& panel = place<TPanel>(d.Name);
        setBounds(panel, d.Bounds);
        setOwnFont(panel, d.Font);
        panel.SetCaption(d.Caption);
        panel.SetTabOrder(d.TabOrder);
    }
    void operator()(const TStatusBarDefinition& d)
    {
        auto& bar = place<TStatusBar>(d.Name);
        bar.SetAlign(TAlign::alNone);
        setBounds(bar, d.Bounds);
        for (const auto& panel : d.Panels) {
            TStatusPanel* item = bar.Panels().Add();
            item->SetText(panel.Text);
            item->SetWidth(panel.Width);
        }
        bar.SetSimplePanel(d.SimplePanel);
        bar.SetSizeGrip(d.SizeGrip);
        bar.SetUseSystemFont(d.UseSystemFont);
        bar.SetAlign(d.Align);
    }
    void operator()(const TDBGridDefinition& d)
    {
        auto& grid = place<TDBGrid>(d.Name);
        setBounds(grid, d.Bounds);
        setOwnFont(grid, d.Font);
        if (d.TitleFont)
            grid.TitleFont().Assign(fontFrom(*d.TitleFont));
        grid.SetDefaultColWidth(d.DefaultColWidth);
        for (const auto& column : d.Columns) {
            TColumn* item = grid.Columns().Add();
            item->Font().Assign(fontFrom(column.Font));
            item->Title().SetCaption(column.Title);
            item->Title().Font().Assign(fontFrom(column.TitleFont));
            item->Title().SetAlignment(column.TitleAlignment);
            item->SetExpanded(column.Expanded);
            item->SetVisible(column.Visible);
        }
        grid.SetDataSource(d.DataSource);
        grid.SetTabOrder(d.TabOrder);
    }
    void operator()(const TStringGridDefinition& d)
    {
        auto& grid = place<TStringGrid>(d.Name);
        setBounds(grid, d.Bounds);
        setOwnFont(grid, d.Font);
        grid.SetColCount(d.ColCount);
        grid.SetRowCount(d.RowCount);
        grid.SetFixedCols(d.FixedCols);
        grid.SetFixedRows(d.FixedRows);
        grid.SetDefaultColWidth(d.DefaultColWidth);
        grid.SetDefaultRowHeight(d.DefaultRowHeight);
        for (std::size_t column = 0; column < d.ColWidths.size(); ++column)
            grid.SetColWidths(static_cast<int>(column), d.ColWidths[column]);
        grid.SetScrollBars(d.ScrollBars);
        grid.SetTabOrder(d.TabOrder);
    }
    void operator()(const TDataSourceDefinition& d)
    {
        auto* source = new TDataSource(&form_);
        source->SetName(d.Name);
        source->SetDataSet(d.DataSet);
    }

private:
    TForm& form_;
    const TForm::THandlerTable& handlers_;
};

}  // namespace

void toolkit::loadComponents(TForm& form, const std::vector<TComponentDefinition>& components,
                             const TForm::THandlerTable& handlers)
{
    ComponentLoader loader(form, handlers);
    for (const auto& component : components)
        std::visit(loader, component);
}
