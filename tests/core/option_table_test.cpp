// The option table: every compressor letter opens its activity with its label.
#include "core/option_table.h"

#include <gtest/gtest.h>

namespace pix {
namespace {

TEST(OptionTable, LettersOpenTheirActivity) {
  for (char c : std::string("9bhilotu")) {
    const CompressorOption* o = findCompressorOption(c);
    ASSERT_NE(o, nullptr) << c;
    EXPECT_FALSE(o->viaMethodMenu) << c;
  }
  ASSERT_NE(findCompressorOption('m'), nullptr);
  EXPECT_TRUE(findCompressorOption('m')->viaMethodMenu);
  for (char c : std::string("sgdn#*qxB")) EXPECT_EQ(findCompressorOption(c), nullptr) << c;
}

}  // namespace
}  // namespace pix
