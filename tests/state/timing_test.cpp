// The reader's step timings: which span each mark is counted in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/timing.h"

namespace {

std::vector<std::string> MarkNamesFrom(size_t from) {
  std::vector<std::string> names;
  const auto& marks = CTiming::Marks();
  for (size_t i = from; i < marks.size(); ++i) names.push_back(marks[i].name);
  return names;
}

// Regression: the start's last steps came after the remembered page had
// begun its own span, and were counted (and printed) as steps of that page.
TEST(Timing, RegressionStartStepsKeepTheirSpanAfterAnotherBegins) {
  int argc = 1;
  char name[] = "timing_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  CTiming::Enable();
  const size_t from = CTiming::Marks().size();
  CTiming::Begin("start");
  CTiming::Mark("application made");
  CTiming::Begin("catalog page");
  CTiming::Mark("written");
  CTiming::MarkIn("start", "catalog shown");
  CTiming::MarkIn("never begun", "step");
  CTiming::Mark("loaded");
  ASSERT_EQ(MarkNamesFrom(from),
            (std::vector<std::string>{"start: application made", "catalog page: written",
                                      "start: catalog shown", "catalog page: loaded"}));
  const auto& marks = CTiming::Marks();
  // The start's clock runs on from its own beginning.
  EXPECT_GE(marks[from + 2].ms, marks[from + 1].ms);
}

}  // namespace
