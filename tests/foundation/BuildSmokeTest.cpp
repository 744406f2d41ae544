/*
 * Asks the built executable for its help through the shell and expects exit status 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Build, ExecutableRuns)
{
    EXPECT_EQ(std::system((std::string(DOVRAKEL_EXECUTABLE) + " -h > /dev/null").c_str()), 0);
}
