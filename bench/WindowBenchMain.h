#pragma once

#include <string>

// The main of the benchmarks that build windows: a private hive in a
// temporary folder, Qt's offscreen platform, the screen pinned to the
// definition's metrics (so that the figures do not depend on fonts), one
// application whose error box ends the run with a failure, and the
// benchmarks given on the command line. Returns the process's exit code.
int runWindowBenchmarks(int argc, char** argv);

// The run's temporary folder, for a benchmark's own files; removed at the end.
const std::string& benchmarkFolder();
