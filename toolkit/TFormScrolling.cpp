#include "toolkit/TForm.h"

// The form's scrolled area: its range, the scroll bars, and the controls
// aligned to its edges.

#include <algorithm>
#include <utility>
#include <climits>
#include <vector>

int TForm::ClientWidth() const
{
    return std::max(window_->ClientBounds().Width - (verticalBar_ ? window_->ScrollBarExtent() : 0), 0);
}

int TForm::ClientHeight() const
{
    return std::max(window_->ClientBounds().Height - (horizontalBar_ ? window_->ScrollBarExtent() : 0), 0);
}

void TForm::SetAutoScroll(bool autoScroll)
{
    if (toolkit::assignChanged(autoScroll_, autoScroll))
        UpdateScrollRange();
}

void TForm::ClientOrigin(int& x, int& y) const
{
    x = scrollX_;
    y = scrollY_;
}

void TForm::WindowScrolled()
{
    int x = 0, y = 0;
    window_->ScrollPosition(x, y);
    if (x == scrollX_ && y == scrollY_)
        return;
    for (TControl* control : Controls())
        control->ScrolledBy(x - scrollX_, y - scrollY_);
    scrollX_ = x;
    scrollY_ = y;
    AlignControls();
}

void TForm::ChildBoundsChanged(TControl& child)
{
    if (child.Align() != TAlign::alNone)
        AlignControls();
    ScheduleScrollRangeUpdate();
}

// Aligned controls take the edges of the client area that the scroll bars
// leave, and keep them however far it is scrolled, so that a status bar
// stays in sight on the bottom edge while what is not aligned scrolls
// beneath it. They are laid out as the class library lays them out: first
// those aligned to the top, then the bottom, the left and the right, each
// taking its edge of what the ones before left, and last those that fill
// the rest. Within one alignment the control nearest its edge goes first.
// While a size change's pass runs they keep the order they had when it
// began: the pass gives each control its new place and then its new
// thickness, one at a time, and between the two a control nearer the edge
// may seem farther (at 300 pixels high, the lower of two bars 50 high at the
// bottom of 600 is given a top of 261 while still 50 high, and the upper
// one, at 241 and still 40 high, would reach lower). Their bounds are set
// directly, so no change notice comes back from them.
void TForm::AlignControls()
{
    const auto lastPlace = [this](const TControl* control) {
        return std::find(alignedOrder_.begin(), alignedOrder_.end(), control) - alignedOrder_.begin();
    };
    std::vector<const TControl*> order;
    long long left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    auto toInt = [](long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); };
    auto place = [&](TControl& control, long long x, long long y, long long width, long long height) {
        control.ApplyBounds(toInt(x), toInt(y), toInt(std::max(width, 0LL)), toInt(std::max(height, 0LL)));
    };
    for (const TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        std::vector<TControl*> aligned;
        for (TControl* control : Controls()) {
            if (control->Align() == kind && control->Visible())
                aligned.push_back(control);
        }
        std::stable_sort(aligned.begin(), aligned.end(), [&](const TControl* a, const TControl* b) {
            // Any aligned since the last stacking go after those that were.
            if (resizing_ && lastPlace(a) != lastPlace(b))
                return lastPlace(a) < lastPlace(b);
            switch (kind) {
            case TAlign::alBottom: return a->Top() + 0LL + a->Height() > b->Top() + 0LL + b->Height();
            case TAlign::alLeft: return a->Left() < b->Left();
            case TAlign::alRight: return a->Left() + 0LL + a->Width() > b->Left() + 0LL + b->Width();
            default: return a->Top() < b->Top();
            }
        });
        order.insert(order.end(), aligned.begin(), aligned.end());
        for (TControl* control : aligned) {
            const long long width = control->Width(), height = control->Height();
            switch (kind) {
            case TAlign::alTop:
                place(*control, left, top, right - left, height);
                top += height;
                break;
            case TAlign::alBottom:
                place(*control, left, bottom - height, right - left, height);
                bottom -= height;
                break;
            case TAlign::alLeft:
                place(*control, left, top, width, bottom - top);
                left += width;
                break;
            case TAlign::alRight:
                place(*control, right - width, top, width, bottom - top);
                right -= width;
                break;
            default: place(*control, left, top, right - left, bottom - top); break;
            }
        }
    }
    alignedOrder_ = std::move(order);
}

void TForm::ScheduleScrollRangeUpdate()
{
    if (rangeUpdatePending_)
        return;
    rangeUpdatePending_ = true;
    window_->Later([this] {
        // A size change's pass may have brought the range in line since.
        if (rangeUpdatePending_)
            UpdateScrollRange();
    });
}

// The scroll range covers the client area and every control that is not
// aligned; scroll bars show where the controls reach beyond the client area,
// each bar taking room that the other may then need too. Where the area
// scrolls, its range reaches past the farthest control by what the controls
// aligned to that far edge take of the client area, so that scrolled to its
// end every control comes clear of them.
void TForm::UpdateScrollRange()
{
    rangeUpdatePending_ = false;
    // In the scrolled area's coordinates, and held within an int however
    // far a record put a control.
    long long right = 0, bottom = 0;
    for (const TControl* control : Controls()) {
        if (control->Align() != TAlign::alNone || !control->Visible())
            continue;
        right = std::max(right, static_cast<long long>(control->Left()) + scrollX_ + std::max(control->Width(), 0));
        bottom = std::max(bottom, static_cast<long long>(control->Top()) + scrollY_ + std::max(control->Height(), 0));
    }
    right = std::min<long long>(right, INT_MAX);
    bottom = std::min<long long>(bottom, INT_MAX);
    const toolkit::Rect client = window_->ClientBounds();
    const int windowWidth = client.Width;
    const int windowHeight = client.Height;
    const int bar = window_->ScrollBarExtent();
    bool horizontal = false, vertical = false;
    if (autoScroll_) {
        for (int pass = 0; pass < 2; ++pass) {
            horizontal = right > windowWidth - (vertical ? bar : 0);
            vertical = bottom > windowHeight - (horizontal ? bar : 0);
        }
    }
    const int clientWidth = windowWidth - (vertical ? bar : 0);
    const int clientHeight = windowHeight - (horizontal ? bar : 0);
    horizontalBar_ = horizontal;
    verticalBar_ = vertical;
    long long rightBand = 0, bottomBand = 0;
    for (const TControl* control : Controls()) {
        if (!control->Visible())
            continue;
        if (control->Align() == TAlign::alRight)
            rightBand += std::max(control->Width(), 0);
        else if (control->Align() == TAlign::alBottom)
            bottomBand += std::max(control->Height(), 0);
    }
    if (horizontal)
        right = std::min<long long>(right + std::min<long long>(rightBand, clientWidth), INT_MAX);
    if (vertical)
        bottom = std::min<long long>(bottom + std::min<long long>(bottomBand, clientHeight), INT_MAX);
    scrolledWidth_ = static_cast<int>(std::max<long long>(clientWidth, right));
    scrolledHeight_ = static_cast<int>(std::max<long long>(clientHeight, bottom));
    window_->SetScrollRange(horizontal, vertical, scrolledWidth_, scrolledHeight_);
    // A smaller range may have scrolled the area back.
    WindowScrolled();
    AlignControls();
}
