/*
 * Builds a form's components from a list of definitions. loadComponents visits each variant with
 * ComponentLoader, whose overloads create the matching component and then set the fields of that
 * kind. For controls, place fixes one order of steps: create the control owned by the form, report
 * it to made, then set its name and parent, run prepare, then set its bounds, its own font and its
 * tab order. Handlers are looked up by name in the form's table, and fonts are converted from
 * their definitions by fontFrom.
 */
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
    // An empty name gives no handler without a lookup. An unknown name also yields an empty event.
    if (name.empty())
        return {};
    const auto found = handlers.find(name);
    return found == handlers.end() ? TNotifyEvent{} : found->second;
}

namespace {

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
    ComponentLoader(TForm& form, const TForm::THandlerTable& handlers, const std::function<void(TControl&)>& made)
        : form_(form), handlers_(handlers), made_(made)
    {}

    // Makes the control and gives it what every control's definition holds.
    // prepare runs before the bounds are set, for a control that would
    // otherwise change them itself (one that sizes itself, or is aligned).
    template <typename Control, typename Prepare>
    Control& place(const TControlDefinition& d, Prepare prepare)
    {
        // The form owns the control through the constructor argument, and the loader keeps no
        // pointer to it afterwards.
        auto* control = new Control(&form_);
        // made sees the control before any field of the definition is applied to it.
        made_(*control);
        control->SetName(d.Name);
        control->SetParent(&form_);
        prepare(*control);
        // Bounds are set after the parent and prepare, so a self-sizing or aligned control has
        // already been held back when they are applied.
        control->SetBounds(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
        setOwnFont(*control, d.Font);
        control->SetTabOrder(d.TabOrder);
        return *control;
    }
    template <typename Control>
    Control& place(const TControlDefinition& d)
    {
        return place<Control>(d, [](Control&) {});
    }

    void operator()(const TLabelDefinition& d)
    {
        // AutoSize is off while the bounds are set and the caption assigned. It takes the
        // definition's value only afterwards, so the stored bounds are applied first.
        auto& label = place<TLabel>(d.Control, [](TLabel& l) { l.SetAutoSize(false); });
        label.SetCaption(d.Caption);
        label.SetAutoSize(d.AutoSize);
    }
    void operator()(const TShapeDefinition& d)
    {
        auto& shape = place<TShape>(d.Control);
        shape.SetShape(d.Shape);
        shape.SetBrush(d.BrushColor, d.BrushStyle);
        shape.SetPen(d.PenColor, d.PenWidth, d.PenStyle);
    }
    void operator()(const TButtonDefinition& d)
    {
        auto& button = place<TButton>(d.Control);
        button.SetCaption(d.Caption);
        button.OnClick = findHandler(handlers_, d.OnClick);
    }
    void operator()(const TMemoDefinition& d) { place<TMemo>(d.Control).SetLines(d.Lines); }
    void operator()(const TEditDefinition& d)
    {
        auto& edit = place<TEdit>(d.Control, [](TEdit& e) { e.SetAutoSize(false); });
        edit.SetText(d.Text);
        edit.SetAutoSize(d.AutoSize);
    }
    void operator()(const TRadioButtonDefinition& d) { place<TRadioButton>(d.Control).SetCaption(d.Caption); }
    void operator()(const TPanelDefinition& d) { place<TPanel>(d.Control).SetCaption(d.Caption); }
    void operator()(const TStatusBarDefinition& d)
    {
        // The bar is unaligned while its stored bounds are set. The definition's alignment is
        // applied only after the panels and flags.
        auto& bar = place<TStatusBar>(d.Control, [](TStatusBar& b) { b.SetAlign(TAlign::alNone); });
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
        auto& grid = place<TDBGrid>(d.Control);
        // Without a title font in the definition, the grid's title font is left as it is.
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
    }
    void operator()(const TStringGridDefinition& d)
    {
        auto& grid = place<TStringGrid>(d.Control);
        grid.SetColCount(d.ColCount);
        grid.SetRowCount(d.RowCount);
        grid.SetFixedCols(d.FixedCols);
        grid.SetFixedRows(d.FixedRows);
        grid.SetDefaultColWidth(d.DefaultColWidth);
        grid.SetDefaultRowHeight(d.DefaultRowHeight);
        // Widths are set by index for as many entries as the definition lists, after the default
        // column width has been set.
        for (std::size_t column = 0; column < d.ColWidths.size(); ++column)
            grid.SetColWidths(static_cast<int>(column), d.ColWidths[column]);
        grid.SetScrollBars(d.ScrollBars);
    }
    void operator()(const TDataSourceDefinition& d)
    {
        // A data source is not a control. The form owns it, but it gets no parent, bounds, font,
        // tab order or made callback.
        auto* source = new TDataSource(&form_);
        source->SetName(d.Name);
        source->SetDataSet(d.DataSet);
    }

private:
    TForm& form_;
    // Handlers and made are held by reference, so they must outlive the loader. loadComponents
    // ensures this by keeping the loader local to the call.
    const TForm::THandlerTable& handlers_;
    const std::function<void(TControl&)>& made_;
};

}  // namespace

void toolkit::loadComponents(TForm& form, const std::vector<TComponentDefinition>& components,
                             const TForm::THandlerTable& handlers, const std::function<void(TControl&)>& made)
{
    ComponentLoader loader(form, handlers, made);
    // Components are created in list order, which is also the order in which made is told of the
    // controls.
    for (const auto& component : components)
        std::visit(loader, component);
}
