// formautosize-reg: the console registry tool for the program's store, with
// the command line of the platform's own tool.

#include "tools/RegTool.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return regtool::RunRegTool(args, reg::userRegistry(), {std::cin, std::cout, std::cerr, ::isatty(0) == 1});
}
