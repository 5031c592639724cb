#include "toolkit/win32/Win32Peer.h"

#include "toolkit/TDBGrid.h"
#include "toolkit/TStringGrid.h"

#include <oleacc.h>

#include <algorithm>

// The platform has no grid control of its own; both grids are drawn here
// with GDI, in the class library's way: fixed cells raised in the button
// face colour, the others in the window colour, a one-pixel grid line at the
// right and bottom edge of every cell.

namespace toolkit::win32 {

namespace {

void fill(HDC dc, const RECT& area, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void fixedCell(HDC dc, RECT cell)
{
    fill(dc, cell, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &cell, BDR_RAISEDINNER, BF_RECT);
}

int textHeight(HDC dc, HFONT font)
{
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"0", 1, &size);
    SelectObject(dc, old);
    return size.cy;
}

UINT textAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taCenter: return DT_CENTER;
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taLeftJustify: break;
    }
    return DT_LEFT;
}

// The indicator column and the titles, each in its own font; no rows, as
// no data source is attached.
class DBGridPeer final : public Win32Peer {
public:
    explicit DBGridPeer(const TDBGrid& grid)
        : Win32Peer(kPaintedClass, WS_TABSTOP, WS_EX_CLIENTEDGE), columns_(grid.Columns())
    {}
    void SetName(const std::string& name) override { nameByWindowText(Handle(), name); }
    long AccessibleRole() const override { return ROLE_SYSTEM_TABLE; }
    void ContentChanged() override { InvalidateRect(Handle(), nullptr, TRUE); }
    void Paint(HDC dc, const RECT& area) override
    {
        fill(dc, area, GetSysColor(COLOR_WINDOW));
        std::vector<HFONT> fonts;
        int height = textHeight(dc, Font());
        for (int i = 0; i < columns_.Count(); ++i) {
            fonts.push_back(createFont(columns_[i]->Title().Font()));
            height = std::max(height, textHeight(dc, fonts.back()));
        }
        const int titleHeight = height + 4;
        fixedCell(dc, {area.left, area.top, area.left + TDBGrid::kIndicatorWidth, area.top + titleHeight});
        int x = area.left + TDBGrid::kIndicatorWidth;
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < columns_.Count() && x < area.right; ++i) {
            const TColumn& column = *columns_[i];
            if (!column.Visible() || column.Width() <= 0)
                continue;
            const RECT cell{x, area.top, static_cast<LONG>(std::min<long long>(x + 0LL + column.Width(), area.right)),
                            area.top + titleHeight};
            fixedCell(dc, cell);
            const HGDIOBJ old = SelectObject(dc, fonts[static_cast<std::size_t>(i)]);
            SetTextColor(dc, colorRef(column.Title().Font().Color()));
            const std::wstring caption = widen(column.Title().Caption());
            RECT text{cell.left + 2, cell.top, cell.right - 2, cell.bottom};
            DrawTextW(
                dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                textAlignment(column.Title().Alignment()) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(dc, old);
            x = cell.right;
        }
        // No rows to hold a current cell: the focus is shown where the first
        // row would be.
        if (GetFocus() == Handle() && x > area.left + TDBGrid::kIndicatorWidth) {
            const RECT row{area.left + TDBGrid::kIndicatorWidth, area.top + titleHeight, x,
                           std::min<LONG>(area.top + 2 * titleHeight, area.bottom)};
            DrawFocusRect(dc, &row);
        }
        for (const HFONT font : fonts)
            DeleteObject(font);
    }

private:
    const TDBGridColumns& columns_;
};

class StringGridPeer final : public Win32Peer {
public:
    explicit StringGridPeer(const TStringGrid& grid)
        : Win32Peer(kPaintedClass, WS_TABSTOP, WS_EX_CLIENTEDGE), grid_(grid)
    {}
    void SetName(const std::string& name) override { nameByWindowText(Handle(), name); }
    long AccessibleRole() const override { return ROLE_SYSTEM_TABLE; }
    void ContentChanged() override { InvalidateRect(Handle(), nullptr, TRUE); }
    void Paint(HDC dc, const RECT& area) override
    {
        fill(dc, area, GetSysColor(COLOR_WINDOW));
        const HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const HGDIOBJ oldPen = SelectObject(dc, line);
        long long y = area.top;
        for (int row = 0; row < grid_.RowCount() && y < area.bottom; ++row) {
            const long long bottom = y + std::max(grid_.RowHeights(row), 0);
            long long x = area.left;
            for (int column = 0; column < grid_.ColCount() && x < area.right; ++column) {
                const long long right = x + std::max(grid_.ColWidths(column), 0);
                const RECT cell{static_cast<LONG>(x), static_cast<LONG>(y),
                                static_cast<LONG>(std::min<long long>(right, area.right)),
                                static_cast<LONG>(std::min<long long>(bottom, area.bottom))};
                if (row < grid_.FixedRows() || column < grid_.FixedCols()) {
                    fixedCell(dc, {cell.left, cell.top, cell.right - 1, cell.bottom - 1});
                } else if (row == grid_.FixedRows() && column == grid_.FixedCols() && GetFocus() == Handle()) {
                    // The current cell: the first that is not a title.
                    const RECT inside{cell.left + 1, cell.top + 1, cell.right - 2, cell.bottom - 2};
                    DrawFocusRect(dc, &inside);
                }
                // The cell's grid line, at its right and bottom edge.
                MoveToEx(dc, cell.right - 1, cell.top, nullptr);
                LineTo(dc, cell.right - 1, cell.bottom - 1);
                LineTo(dc, cell.left - 1, cell.bottom - 1);
                x = right;
            }
            y = bottom;
        }
        SelectObject(dc, oldPen);
        DeleteObject(line);
    }

private:
    const TStringGrid& grid_;
};

}  // namespace

}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<ControlPeer> createPeer(TDBGrid& grid) { return std::make_unique<win32::DBGridPeer>(grid); }
std::unique_ptr<ControlPeer> createPeer(TStringGrid& grid) { return std::make_unique<win32::StringGridPeer>(grid); }

}  // namespace toolkit
