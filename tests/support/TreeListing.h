#pragma once

#include "registry/RegistryService.h"

#include <string>

// A key and everything beneath it as text, one line per key ("[path]") and
// per value ("name = type:hex bytes"), in the store's enumeration order, so
// that a whole tree can be compared with one expected listing. A key that
// cannot be opened lists as "[path] missing".
std::string listTree(reg::Service& service, reg::Key root, const std::string& path);

// The same for a key whose values are all four-byte double words, shown as
// "name = number"; other values keep the general form.
std::string listIntegerTree(reg::Service& service, reg::Key root, const std::string& path);
