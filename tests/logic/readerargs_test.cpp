// The reader's command line, checked before Qt starts.
#include "app/readerargs.h"

#include <gtest/gtest.h>

namespace {

using Action = ReaderArgumentAction;

// Each argument list maps to one action; Qt's own options such as -platform and -reverse pass with
// their values, while a bare folder or an option missing its value is a usage error.
TEST(ReaderArguments, RunHelpVersionAndRefusals) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
  } cases[] = {
      {{}, Action::run},
      {{"--data", "/x", "--no-splash", "--verbose", "--timing"}, Action::run},
      {{"--data=/x"}, Action::run},
      {{"-platform", "offscreen", "--style", "Fusion", "-reverse"}, Action::run},
      {{"--help"}, Action::help},
      {{"--data", "/x", "-h"}, Action::help},
      {{"--version"}, Action::version},
      {{"--nosplash"}, Action::usageError},
      {{"--data"}, Action::usageError},
      {{"-platform"}, Action::usageError},
      {{"/some/folder"}, Action::usageError},
      // The folder after --data is a value, even when it starts with a dash.
      {{"--data", "--version"}, Action::run},
  };
  for (const auto& c : cases) {
    const ReaderArgumentCheck check = CheckReaderArguments(c.arguments);
    EXPECT_EQ(check.action, c.action) << testing::PrintToString(c.arguments);
    // An error text comes with a usage error and with no other action.
    EXPECT_EQ(check.error.empty(), c.action != Action::usageError);
  }
  // The refusal names the argument it refused, and the usage text lists the data option.
  EXPECT_NE(CheckReaderArguments({"--nosplash"}).error.find("--nosplash"), std::string::npos);
  EXPECT_NE(ReaderUsage().find("--data DIR"), std::string::npos);
}

}  // namespace
