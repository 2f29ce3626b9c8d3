// The trials the plans of a run share: a result is handed on only for the
// same input, and a bound on the bits is honoured as a run of its own would.
#include "gif/shared_trials.h"

#include <gtest/gtest.h>

namespace {

using gif::SharedTrials;
using Bytes = std::vector<std::uint8_t>;

SharedTrials::Input input(const Bytes& pixels, int option) {
  SharedTrials::Input in;
  in.add(std::make_shared<const Bytes>(pixels));
  in.add(std::shared_ptr<const Bytes>());
  in.addValue(option);
  return in;
}

SharedTrials::Result encoding(std::size_t bits, std::size_t maxBits, bool stopped) {
  SharedTrials::Result r;
  r.bits = bits;
  r.maxBits = maxBits;
  if (!stopped) r.codes = {1, 2, 3};
  return r;
}

TEST(GifSharedTrials, AResultIsHandedOnForTheSameInputUnderAnyBoundItAnswers) {
  const Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SharedTrials trials(1 << 20);
  trials.keep(input(px, 1), encoding(100, 200, false));
  // Another copy of the same bytes finds it; other bytes or options do not.
  ASSERT_TRUE(trials.find(input(px, 1), 200));
  EXPECT_FALSE(trials.find(input({1, 2, 3, 4, 5, 6, 7, 8, 8}, 1), 200));
  EXPECT_FALSE(trials.find(input(px, 2), 200));
  EXPECT_FALSE(trials.find(input({1, 2, 3}, 1), 200));
  struct Case {
    std::size_t bound;
    bool codes;
  };
  // A finished run gives its codes under any bound it fits, none below.
  for (auto [bound, codes] : {Case{SIZE_MAX, true}, Case{100, true}, Case{99, false}, Case{0, false}}) {
    SCOPED_TRACE(bound);
    auto r = trials.find(input(px, 1), bound);
    ASSERT_TRUE(r);
    EXPECT_EQ(!r->codes.empty(), codes);
  }
  // A run that stopped under one bound stops under any lower one; above it,
  // it has to run again, and what it then finds answers from there on.
  trials.keep(input(px, 3), encoding(60, 50, true));
  for (std::size_t bound : {50u, 10u}) {
    auto r = trials.find(input(px, 3), bound);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->codes.empty());
  }
  EXPECT_FALSE(trials.find(input(px, 3), 51));
  trials.keep(input(px, 3), encoding(80, 90, false));
  auto r = trials.find(input(px, 3), 85);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->codes.empty());
}

TEST(GifSharedTrials, NothingIsKeptPastTheCapacity) {
  SharedTrials trials(16);
  trials.keep(input(Bytes(8, 1), 1), encoding(10, SIZE_MAX, false));
  trials.keep(input(Bytes(8, 2), 1), encoding(10, SIZE_MAX, false));
  EXPECT_TRUE(trials.find(input(Bytes(8, 1), 1), SIZE_MAX));
  EXPECT_FALSE(trials.find(input(Bytes(8, 2), 1), SIZE_MAX));
}

}  // namespace
