// Where the printer's progress dot goes for each line.
#include <gtest/gtest.h>

#include "usagelog/usage_log_output.h"

namespace pix {
namespace {

// The row of dots holds columns 44 to 80; from the 38th line it starts again
// at column 44 with the old dots cleared, so no placement leaves the screen.
TEST(ProgressDot, WrapsBackToColumn44ClearingTheRow) {
  struct Case {
    LineCounter LineCount;
    int column;
    bool clearRow;
  };
  const Case cases[] = {
      {0, 44, false}, {1, 45, false},     {36, 80, false},
      {37, 44, true}, {38, 45, false},    {73, 80, false},
      {74, 44, true}, {32768, 67, false}, {LineCounter(1) << 40, 60, false},
  };
  for (const Case& c : cases) {
    const DotPlace p = progressDot(c.LineCount);
    EXPECT_EQ(p.column, c.column) << c.LineCount;
    EXPECT_EQ(p.clearRow, c.clearRow) << c.LineCount;
  }
}

}  // namespace
}  // namespace pix
