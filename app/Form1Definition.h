#pragma once

#include "toolkit/TFormDefinition.h"

// The main window's stored definition: its settings and its eleven
// components in creation order.
const TFormDefinition& Form1Definition();
