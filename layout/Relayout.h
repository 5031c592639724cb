#pragma once

#include "layout/LayoutFields.h"
#include "layout/LayoutRecords.h"

#include <chrono>

class TForm;

namespace layout {

// The longest a pass waits, in all, for a store another program holds
// locked: a window must keep answering while the user drags its border.
inline constexpr std::chrono::milliseconds kPassWaitLimit{100};

// One re-layout pass: reads every visual control's record, in creation
// order, through one read-only accessor, and assigns each value scaled by
// the window's current size (and pixels-per-inch) over the reference in
// `fields`. A control without a record is left alone. A missing value, or one
// of another kind, leaves as ERegistryException and ends the pass there; what
// was assigned before it stays. The records are never changed.
void Relayout(TForm& form, LayoutFields fields);

}  // namespace layout
