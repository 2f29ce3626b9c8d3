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

SharedTrials::Input inputOf(const std::shared_ptr<const Bytes>& pixels, int option) {
  SharedTrials::Input in;
  in.add(pixels);
  in.addValue(option);
  return in;
}

TEST(GifSharedTrials, OneArrayLookedUpOftenOrMadeAgainIsMatchedByItsBytes) {
  // One array asked after with many options, as a frame's trials do, and
  // found from another copy of its bytes.
  const auto shared = std::make_shared<const Bytes>(Bytes{4, 4, 4, 4, 7, 7, 7, 7, 1, 2});
  SharedTrials trials(1 << 20);
  for (int option = 0; option < 3; ++option) {
    EXPECT_FALSE(trials.find(inputOf(shared, option), SIZE_MAX));
    trials.keep(inputOf(shared, option), encoding(10 + std::size_t(option), SIZE_MAX, false));
  }
  for (int option = 0; option < 3; ++option) {
    auto r = trials.find(inputOf(std::make_shared<const Bytes>(*shared), option), SIZE_MAX);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bits, 10 + std::size_t(option));
  }
  EXPECT_FALSE(trials.find(inputOf(shared, 3), SIZE_MAX));
  // Arrays let go of and made again, other bytes each time and perhaps at
  // the same address: each is found by a copy of its own bytes.
  for (std::uint8_t k = 0; k < 100; ++k) {
    SCOPED_TRACE(int(k));
    {
      auto gone = std::make_shared<const Bytes>(Bytes(40, std::uint8_t(k + 1)));
      EXPECT_FALSE(trials.find(inputOf(gone, 9), SIZE_MAX));
    }
    const auto made = std::make_shared<const Bytes>(Bytes(40, k));
    EXPECT_FALSE(trials.find(inputOf(made, 9), SIZE_MAX));
    trials.keep(inputOf(made, 9), encoding(k, SIZE_MAX, false));
    auto r = trials.find(inputOf(std::make_shared<const Bytes>(*made), 9), SIZE_MAX);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bits, k);
  }
}

TEST(GifSharedTrials, NothingIsKeptPastTheCapacity) {
  SharedTrials trials(16);
  trials.keep(input(Bytes(8, 1), 1), encoding(10, SIZE_MAX, false));
  trials.keep(input(Bytes(8, 2), 1), encoding(10, SIZE_MAX, false));
  EXPECT_TRUE(trials.find(input(Bytes(8, 1), 1), SIZE_MAX));
  EXPECT_FALSE(trials.find(input(Bytes(8, 2), 1), SIZE_MAX));
}

// Once the close entries are let go, so are the pixels only their results
// held, and the room they took: what was refused for it is kept again.
TEST(GifSharedTrials, ForgettingTheCloseResultsFreesTheirPixelsAndTheirRoom) {
  SharedTrials trials(40);
  auto pixels = [](std::uint8_t v) { return std::make_shared<const Bytes>(Bytes(8, v)); };
  auto of = [](std::shared_ptr<const Bytes> px, bool close) {
    SharedTrials::Input in;
    in.add(px);
    in.addValue(close);  // as the close entries read make such inputs differ
    in.close = close;
    return in;
  };
  const auto exact = pixels(1), close = pixels(2), both = pixels(3);
  trials.keep(of(exact, false), encoding(10, SIZE_MAX, false));      // 8 + 1 + 3
  trials.keep(of(close, true), encoding(10, SIZE_MAX, false));       // 8 + 1 + 3
  trials.keep(of(both, true), encoding(10, SIZE_MAX, false));        // 8 + 1 + 3
  trials.keep(of(both, false), encoding(10, SIZE_MAX, false));       // 1 + 3: its pixels are held already
  trials.keep(of(pixels(4), false), encoding(10, SIZE_MAX, false));  // no room
  EXPECT_FALSE(trials.find(of(pixels(4), false), SIZE_MAX));
  EXPECT_EQ(close.use_count(), 2);
  trials.forgetClose();
  EXPECT_EQ(close.use_count(), 1);
  EXPECT_FALSE(trials.find(of(close, true), SIZE_MAX));
  EXPECT_FALSE(trials.find(of(both, true), SIZE_MAX));
  EXPECT_TRUE(trials.find(of(exact, false), SIZE_MAX));
  EXPECT_TRUE(trials.find(of(both, false), SIZE_MAX));
  // 24 held now (two arrays, two results): another 11 fits, a further one not.
  trials.keep(of(pixels(4), false), encoding(10, SIZE_MAX, false));
  EXPECT_TRUE(trials.find(of(pixels(4), false), SIZE_MAX));
  trials.keep(of(pixels(5), false), encoding(10, SIZE_MAX, false));
  EXPECT_FALSE(trials.find(of(pixels(5), false), SIZE_MAX));
}

}  // namespace
