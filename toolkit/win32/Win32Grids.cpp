#include "toolkit/win32/Win32Peer.h"

#include "toolkit/TDBGrid.h"
#include "toolkit/TStringGrid.h"

#include <oleacc.h>

#include <algorithm>
#include <vector>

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

// The grid scrolls by whole cells, its title rows and columns staying in
// place; a scroll bar shows where the grid's ScrollBars allow it and its
// cells do not fit.
class StringGridPeer final : public Win32Peer {
public:
    explicit StringGridPeer(const TStringGrid& grid)
        : Win32Peer(kPaintedClass, WS_TABSTOP, WS_EX_CLIENTEDGE), grid_(grid)
    {}
    void SetName(const std::string& name) override { nameByWindowText(Handle(), name); }
    long AccessibleRole() const override { return ROLE_SYSTEM_TABLE; }
    void ContentChanged() override
    {
        UpdateScrollBars();
        InvalidateRect(Handle(), nullptr, TRUE);
    }
    bool Receive(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override
    {
        switch (message) {
        case WM_SIZE: UpdateScrollBars(); return false;
        case WM_HSCROLL: Scroll(SB_HORZ, LOWORD(wParam)); break;
        case WM_VSCROLL: Scroll(SB_VERT, LOWORD(wParam)); break;
        case WM_MOUSEWHEEL:
            for (int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA; notches != 0;
                 notches += notches > 0 ? -1 : 1)
                Scroll(SB_VERT, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
            break;
        default: return false;
        }
        result = 0;
        return true;
    }
    void Paint(HDC dc, const RECT& area) override
    {
        fill(dc, area, GetSysColor(COLOR_WINDOW));
        const HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const HGDIOBJ oldPen = SelectObject(dc, line);
        long long y = area.top;
        for (const int row : Shown(grid_.FixedRows(), top_, grid_.RowCount())) {
            if (y >= area.bottom)
                break;
            const long long bottom = y + std::max(grid_.RowHeights(row), 0);
            long long x = area.left;
            for (const int column : Shown(grid_.FixedCols(), left_, grid_.ColCount())) {
                if (x >= area.right)
                    break;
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
    // The title cells, then the others from the first scrolled to.
    static std::vector<int> Shown(int fixed, int first, int count)
    {
        std::vector<int> shown;
        for (int i = 0; i < std::min(fixed, count); ++i)
            shown.push_back(i);
        for (int i = std::max(first, fixed); i < count; ++i)
            shown.push_back(i);
        return shown;
    }

    // The first cell the grid can be scrolled to along one axis: the one
    // from which every cell to the end fits in `room` beside the titles.
    // Where all fit, that is the first cell after the titles.
    template <typename Size>
    static int LastFirst(int fixed, int count, int room, Size size)
    {
        long long left = room;
        for (int i = 0; i < std::min(fixed, count); ++i)
            left -= std::max(size(i), 0);
        int first = count;
        while (first > fixed && left >= std::max(size(first - 1), 0)) {
            left -= std::max(size(first - 1), 0);
            --first;
        }
        // A last cell larger than the room is still scrolled to.
        return std::max(fixed, std::min(first, count - 1));
    }

    int LastLeft(int width) const
    {
        return LastFirst(grid_.FixedCols(), grid_.ColCount(), width, [this](int i) { return grid_.ColWidths(i); });
    }
    int LastTop(int height) const
    {
        return LastFirst(grid_.FixedRows(), grid_.RowCount(), height, [this](int i) { return grid_.RowHeights(i); });
    }

    void UpdateScrollBars()
    {
        if (updating_)
            return;
        updating_ = true;
        const TScrollStyle style = grid_.ScrollBars();
        const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
        const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
        // The room with no bars, then less what each bar takes.
        RECT client{};
        GetClientRect(Handle(), &client);
        const LONG_PTR shown = GetWindowLongPtrW(Handle(), GWL_STYLE);
        const int across = GetSystemMetrics(SM_CXVSCROLL);
        const int down = GetSystemMetrics(SM_CYHSCROLL);
        const int width = client.right + ((shown & WS_VSCROLL) ? across : 0);
        const int height = client.bottom + ((shown & WS_HSCROLL) ? down : 0);
        bool needH = false;
        bool needV = false;
        for (int pass = 0; pass < 2; ++pass) {
            needH = horizontal && LastLeft(width - (needV ? across : 0)) > grid_.FixedCols();
            needV = vertical && LastTop(height - (needH ? down : 0)) > grid_.FixedRows();
        }
        const int lastLeft = LastLeft(width - (needV ? across : 0));
        const int lastTop = LastTop(height - (needH ? down : 0));
        left_ = needH ? std::clamp(left_, grid_.FixedCols(), lastLeft) : grid_.FixedCols();
        top_ = needV ? std::clamp(top_, grid_.FixedRows(), lastTop) : grid_.FixedRows();
        ShowScrollBar(Handle(), SB_HORZ, needH);
        ShowScrollBar(Handle(), SB_VERT, needV);
        if (needH)
            SetRange(SB_HORZ, grid_.FixedCols(), lastLeft, grid_.ColCount(), left_);
        if (needV)
            SetRange(SB_VERT, grid_.FixedRows(), lastTop, grid_.RowCount(), top_);
        updating_ = false;
    }

    // Positions are cells after the titles; a page is what shows from the
    // last position, so that the thumb reaches the end there.
    void SetRange(int bar, int fixed, int last, int count, int first)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nPage = static_cast<UINT>(std::max(count - last, 1));
        info.nMax = last - fixed + static_cast<int>(info.nPage) - 1;
        info.nPos = first - fixed;
        SetScrollInfo(Handle(), bar, &info, TRUE);
    }

    void Scroll(int bar, WORD request)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        if (!GetScrollInfo(Handle(), bar, &info))
            return;
        const int page = std::max(static_cast<int>(info.nPage), 1);
        int position = info.nPos;
        switch (request) {
        case SB_LINEUP: --position; break;
        case SB_LINEDOWN: ++position; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = info.nMin; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return;
        }
        position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax - page + 1));
        if (position == info.nPos && request != SB_THUMBTRACK)
            return;
        SetScrollPos(Handle(), bar, position, TRUE);
        (bar == SB_HORZ ? left_ : top_) = position + (bar == SB_HORZ ? grid_.FixedCols() : grid_.FixedRows());
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    const TStringGrid& grid_;
    // The first column and row after the titles that are shown.
    int left_ = 1;
    int top_ = 1;
    bool updating_ = false;
};

}  // namespace

}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<ControlPeer> createPeer(TDBGrid& grid) { return std::make_unique<win32::DBGridPeer>(grid); }
std::unique_ptr<ControlPeer> createPeer(TStringGrid& grid) { return std::make_unique<win32::StringGridPeer>(grid); }

}  // namespace toolkit
