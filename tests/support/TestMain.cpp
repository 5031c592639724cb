#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every suite runs as a user of its own: the registry and any other
    // per-user file land in this folder and go with it.
    TempDir home;
    const std::string runtime = home.file("run");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return RUN_ALL_TESTS();
}
