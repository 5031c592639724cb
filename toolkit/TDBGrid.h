#pragma once

#include "toolkit/TCollection.h"
#include "toolkit/TControl.h"

#include <string>

class TColumn;

// A column's title: its caption, alignment and font.
class TColumnTitle : public TObject {
public:
    explicit TColumnTitle(TColumn& column);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

private:
    TColumn& column_;
    std::string caption_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TFont font_;
};

// A column of a data grid. Until it is given a width of its own it reports
// the grid's default column width.
class TColumn : public TCollectionItem {
public:
    explicit TColumn(TCollection& collection);

    int Width() const;
    void SetWidth(int width);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    TColumnTitle& Title() { return title_; }
    const TColumnTitle& Title() const { return title_; }
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool expanded) { expanded_ = expanded; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

private:
    friend class TColumnTitle;
    friend class TDBGrid;
    void Notify() { Changed(); }

    int width_ = -1;  // none of its own
    TFont font_;
    TColumnTitle title_;
    bool expanded_ = false;
    bool visible_ = true;
};

class TDBGrid;

class TDBGridColumns : public TCollection {
public:
    explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}
    TColumn* Add() { return AddItem<TColumn>(); }
    TColumn* operator[](int index) const { return static_cast<TColumn*>(Items(index)); }
    TDBGrid& Grid() const { return grid_; }

private:
    TDBGrid& grid_;
};

// A grid bound to a data source. With no data source attached it shows its
// column titles, each in its own font, beside the indicator column, and no
// rows.
class TDBGrid : public TControl {
public:
    explicit TDBGrid(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }
    TFont& TitleFont() { return titleFont_; }
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    const std::string& DataSource() const { return dataSource_; }
    void SetDataSource(const std::string& name) { dataSource_ = name; }

    // The width of the indicator column, as the class library draws it.
    static constexpr int kIndicatorWidth = 11;

private:
    void ColumnsChanged();

    TDBGridColumns columns_{*this};
    TFont titleFont_;
    int defaultColWidth_ = 64;
    std::string dataSource_;
};
