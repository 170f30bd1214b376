// The reader's command line, checked before Qt starts.
#include "app/readerargs.h"

#include <gtest/gtest.h>

namespace {

using Action = ReaderArgumentAction;

TEST(ReaderArguments, RunHelpVersionAndRefusals) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
  } cases[] = {
      {{}, Action::kRun},
      {{"--data", "/x", "--no-splash", "--verbose", "--timing"}, Action::kRun},
      {{"--data=/x"}, Action::kRun},
      {{"-platform", "offscreen", "--style", "Fusion", "-reverse"}, Action::kRun},
      {{"--help"}, Action::kHelp},
      {{"--data", "/x", "-h"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"--nosplash"}, Action::kUsageError},
      {{"--data"}, Action::kUsageError},
      {{"-platform"}, Action::kUsageError},
      {{"/some/folder"}, Action::kUsageError},
      // The folder after --data is a value, even when it starts with a dash.
      {{"--data", "--version"}, Action::kRun},
  };
  for (const auto& c : cases) {
    const ReaderArgumentCheck check = CheckReaderArguments(c.arguments);
    EXPECT_EQ(check.action, c.action) << testing::PrintToString(c.arguments);
    EXPECT_EQ(check.error.empty(), c.action != Action::kUsageError);
  }
  EXPECT_NE(CheckReaderArguments({"--nosplash"}).error.find("--nosplash"), std::string::npos);
  EXPECT_NE(ReaderUsage().find("--data DIR"), std::string::npos);
}

}  // namespace
