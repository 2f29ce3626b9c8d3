// The EGA model's word-at-a-time drawing against the adapter's pixel-by-pixel rules.
#include "platform/console/ega_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace pix {
namespace {

// A cell row's pixels as the adapter's write modes define them, one pixel at
// a time: set bits take `on` (XOR-ed into the old colour when xorOn), clear
// bits take `off` or keep their colour.
std::uint8_t expectedPixel(bool set, std::uint8_t old, std::uint8_t on, std::uint8_t off, bool keepOff,
                           bool xorOn) {
  if (set) return xorOn ? std::uint8_t((old ^ on) & 15) : on;
  return keepOff ? old : off;
}

TEST(EgaModelTest, AWholeCellDrawsAsItsRowsOneByOneInEveryWriteMode) {
  // Rows with single pixels at each end, every other pixel, all and none.
  const std::array<std::uint8_t, EgaModel::CellH> rows = {0x80, 0x01, 0xAA, 0x55, 0xFF, 0x00, 0x81,
                                                          0x7E, 0x0F, 0xF0, 0x3C, 0xC3, 0x18, 0xE7};
  for (const bool keepOff : {false, true})
    for (const bool xorOn : {false, true}) {
      SCOPED_TRACE(testing::Message() << "keepOff " << keepOff << " xorOn " << xorOn);
      EgaModel whole, byRow;
      whole.setMode(ScreenMode::Graphics);
      byRow.setMode(ScreenMode::Graphics);
      // The cell and its neighbours in colours that differ from pixel to pixel.
      for (int y = 28; y < 42; ++y)
        for (int x = 16; x < 40; ++x) {
          whole.setPixel(x, y, std::uint8_t((x * 7 + y * 3) % 16));
          byRow.setPixel(x, y, std::uint8_t((x * 7 + y * 3) % 16));
        }
      whole.takeDamage();
      whole.putCell(2, 3, rows, 13, 6, keepOff, xorOn);
      for (int line = 0; line < EgaModel::CellH; ++line)
        byRow.putCellRow(2, 3, line, rows[line], 13, 6, keepOff, xorOn);
      for (int y = 28; y < 42; ++y)
        for (int x = 16; x < 40; ++x) {
          const bool inside = x >= 24 && x < 32;
          const std::uint8_t old = std::uint8_t((x * 7 + y * 3) % 16);
          const std::uint8_t want =
              inside ? expectedPixel(rows[y - 28] & (0x80 >> (x - 24)), old, 13, 6, keepOff, xorOn) : old;
          ASSERT_EQ(whole.pixel(x, y), want) << x << "," << y;
          ASSERT_EQ(byRow.pixel(x, y), want) << x << "," << y;
        }
      const auto damage = whole.takeDamage();
      EXPECT_EQ(damage.count(), 1u);
      EXPECT_TRUE(damage.test(2 * EgaModel::Cols + 3));
    }
}

TEST(EgaModelTest, TextRowsScrollAndFillAsWholeRowsDamagingOnlyThem) {
  EgaModel m;
  for (int r = 0; r < EgaModel::Rows; ++r)
    for (int c = 0; c < EgaModel::Cols; ++c) m.setCell(r, c, Cell{std::uint8_t('A' + r), std::uint8_t(c & 0x7F)});
  m.takeDamage();
  const Cell blank{' ', 0x1B};
  m.scrollCellRows(4, 19, blank);
  for (int c = 0; c < EgaModel::Cols; ++c) {
    EXPECT_EQ(m.cell(3, c), (Cell{'D', std::uint8_t(c & 0x7F)}));  // above: untouched
    EXPECT_EQ(m.cell(4, c), (Cell{'F', std::uint8_t(c & 0x7F)}));  // row 5 came up
    EXPECT_EQ(m.cell(18, c), (Cell{'T', std::uint8_t(c & 0x7F)}));
    EXPECT_EQ(m.cell(19, c), blank);
    EXPECT_EQ(m.cell(20, c), (Cell{'U', std::uint8_t(c & 0x7F)}));  // below: untouched
  }
  auto damage = m.takeDamage();
  EXPECT_EQ(damage.count(), 16u * EgaModel::Cols);
  EXPECT_TRUE(damage.test(4 * EgaModel::Cols) && damage.test(19 * EgaModel::Cols + 79));
  EXPECT_FALSE(damage.test(4 * EgaModel::Cols - 1) || damage.test(20 * EgaModel::Cols));

  m.fillCellRows(24, 24, blank);  // the last row: no spill past the screen
  EXPECT_EQ(m.cell(24, 79), blank);
  EXPECT_EQ(m.cell(23, 79), (Cell{'X', 79}));
  EXPECT_EQ(m.takeDamage().count(), std::size_t(EgaModel::Cols));
}

}  // namespace
}  // namespace pix
