// formautosize-reg: the console registry tool for the program's store, with
// the command line of the platform's own tool.

#include "tools/OutputBuffer.h"
#include "tools/RegTool.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Its own buffer over standard output, which knows why a write failed.
    regtool::OutputBuffer buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    return regtool::RunRegTool(args, reg::userRegistry(), {std::cin, out, std::cerr, ::isatty(0) == 1, STDOUT_FILENO});
}
