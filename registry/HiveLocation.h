#pragma once

#include <string>

namespace reg {

// The file that holds the current user's hive:
// $XDG_STATE_HOME/formautosize/registry.db, with ~/.local/state standing in
// for an unset or relative XDG_STATE_HOME (relative values are invalid by the
// XDG base directory rules). Empty when no home folder can be found.
std::string defaultHivePath();

}  // namespace reg
