#pragma once

#include "LayoutRecords.h"

class TForm;

namespace layout {

// One re-layout pass: reads every visual control's record, in creation
// order, through one read-only accessor, and assigns each value scaled by
// the window's current size (and pixels-per-inch) over the reference in
// `fields`. A control without a record is left alone. A missing value, or one
// of another kind, leaves as ERegistryException and ends the pass there; what
// was assigned before it stays. The records are never changed.
void Relayout(TForm& form, LayoutFields fields);

}  // namespace layout
