/*
 * Runs the binary without arguments or files and expects run time error 13.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

using namespace qmtest;

TEST(DriverSmoke, MissingTableEndsAfterBanner) {
  RunResult r = runBinary({}, {});
  EXPECT_EQ(r.exitCode, 13);
  EXPECT_EQ(r.console, banner() + "\nRun time error number: 013\n");
}
