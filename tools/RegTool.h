#pragma once

#include "registry/RegistryService.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace regtool {

// Where the tool talks: its input for answers to questions, its outputs, and
// whether a person is there to answer (standard input is a terminal).
struct Console {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    bool Interactive;
};

// Runs one command line of the registry tool (without the program's name)
// on a registry service, with the platform console tool's commands:
//   query KEY [/v NAME | /ve] [/s]
//   add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   delete KEY [/v NAME | /ve | /va] [/f]
//   export KEY FILE [/y]
//   import FILE
// A switch given twice, /v, /ve and /va together, or a switch the command
// does not take is invalid syntax, refused before anything is read. Returns
// the exit status: 0 on success, 1 on failure after an "ERROR:" line, and 1
// too when the output could not all be written (silently when the reader of
// a pipe went away).
int RunRegTool(const std::vector<std::string>& args, reg::Service& service, Console console);

}  // namespace regtool
