/*
 * Runs every test with HOME and the XDG folders inside one private temporary folder.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TempDir home;
    useAsHome(home);
    return RUN_ALL_TESTS();
}
