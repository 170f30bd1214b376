// Measuring a child process from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "child.h"

namespace {

// Regression: the peak memory of a child started by a large benchmark was
// the benchmark's own size (wait4's ru_maxrss counts the address space the
// child left at exec), so a 2 MB program was reported at hundreds of
// megabytes.
TEST(ChildRun, RegressionPeakIsTheChildsNotOurs) {
  if (!std::filesystem::exists("/usr/bin/time")) GTEST_SKIP() << "GNU time is not installed";
  std::vector<char> ours(256u << 20);
  std::memset(ours.data(), 1, ours.size());  // resident, not only reserved
  const ChildRun run = RunChild({"true"}, false, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(run.peakKilobytes, 0);
  EXPECT_LT(run.peakKilobytes, 64 * 1024) << "kilobytes";
  EXPECT_EQ(ours[12345], 1);
}

TEST(ChildRun, StatusAndOutputOfTheProgram) {
  const ChildRun ok = RunChild({"sh", "-c", "echo hello"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.output, "hello\n");
  EXPECT_EQ(RunChild({"sh", "-c", "exit 3"}, true, true).status, 3);
}

}  // namespace
