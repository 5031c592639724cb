#pragma once

#include "LayoutRecords.h"

class TForm;

namespace layout {

// Records the window's reference geometry in `fields`, then deletes the
// window's record tree and writes it afresh with one record per visual
// control, in creation order, through one accessor. A store failure leaves as
// ERegistryException; the records written before it stay.
void CaptureLayout(TForm& form, LayoutFields fields);

}  // namespace layout
