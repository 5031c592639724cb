#pragma once

#include "registry/RegistryService.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace regtool {

// Where the tool talks: its input for answers to questions, its outputs,
// whether a person is there to answer (standard input is a terminal), and
// the file descriptor under Out where there is one, so that an export to the
// file Out already writes (/dev/stdout) goes through Out and nothing else
// lands among its bytes.
struct Console {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    bool Interactive;
    int OutFd = -1;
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
// a pipe went away; the line says so when the store or a file was changed
// all the same).
int RunRegTool(const std::vector<std::string>& args, reg::Service& service, Console console);

}  // namespace regtool
