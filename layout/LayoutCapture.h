#pragma once

#include "layout/LayoutFields.h"
#include "layout/LayoutRecords.h"

#include <chrono>

class TForm;

namespace layout {

// The longest capture waits, in all, for a store another program holds
// locked, before its error box says the store is in use.
inline constexpr std::chrono::milliseconds kCaptureWaitLimit{3000};

// Records the window's reference geometry in `fields`, then deletes the
// window's record tree and writes it afresh with one record per visual
// control, in creation order, through one accessor. A store failure leaves as
// ERegistryException; the records written before it stay.
void CaptureLayout(TForm& form, LayoutFields fields);

}  // namespace layout
