// Every pop-up's outline, as the window shows it, reads in the terminal as a
// whole box: four corners, the edges between them. The Shell draws each
// pop-up headless; its picture goes into an EGA model, and the terminal
// presenter's own cell choice is read from that.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/console/ega_model.h"
#include "platform/presenters/terminal_open.h"
#include "platform/text.h"
#include "support/shell_run.h"

namespace pix {
namespace {

// The picture of a snapshot as a model: each colour an attribute whose
// palette entry shows it.
EgaModel modelOf(const test::Snapshot& snap) {
  EgaModel model;
  model.setMode(ScreenMode::Graphics);
  std::map<int, int> attrOf;  // EGA colour value -> attribute
  auto bits = [](std::uint8_t v) { return v == 0xFF ? 3 : v == 0xAA ? 2 : v == 0x55 ? 1 : 0; };
  for (int y = 0; y < EgaModel::Height; ++y)
    for (int x = 0; x < EgaModel::Width; ++x) {
      const Rgb c = snap.at(x, y);
      const int r = bits(c.r), g = bits(c.g), b = bits(c.b);
      // Bits from 5 down: red 1/3, green 1/3, blue 1/3, red 2/3, green 2/3, blue 2/3.
      const int value = (r & 1) << 5 | (g & 1) << 4 | (b & 1) << 3 | (r >> 1) << 2 | (g >> 1) << 1 | (b >> 1);
      auto [it, added] = attrOf.emplace(value, int(attrOf.size()));
      if (added) model.setPaletteEntry(it->second, std::uint8_t(value));
      model.setPixel(x, y, std::uint8_t(it->second));
    }
  return model;
}

std::string terminalRow(const EgaModel& model, int row0) {
  std::string line;
  for (int c = 0; c < EgaModel::Cols; ++c) line += utf8(terminalCellFor(model, row0, c).ch);
  return line;
}

struct Outline {
  int top, left, bottom, right;  // cells, 1-based rows and columns
  bool doubled = false;
};

struct Popup {
  const char* name;
  std::string keys;  // up to the pop-up, whose snapshot is "popup"
  std::vector<Outline> outlines;
  bool located = true;  // the compressor in the Shell's folder
};

class TerminalPanels : public ::testing::Test {
 protected:
  test::TempDir root;
  std::string located = root.mkdir("tools");
  std::string bare = root.mkdir("bare");
  void SetUp() override {
    test::writeFixtureCompressor(root, "tools/pixtrim.exe", root.path() + "/argv.txt");
    root.write("tools/pixtrim.use", "a line of the log\r\n");
  }
};

TEST_F(TerminalPanels, EveryPopupOutlineHasItsCornersAndEdges) {
  const std::vector<Popup> popups = {
      {"main menu", "", {{1, 1, 25, 80, true}}},
      {"usage log menu", "s\n", {{4, 18, 13, 58}}},
      {"method menu", "m\n", {{4, 18, 13, 58}}},
      {"notes", "n\n", {{1, 1, 25, 80, true}}},
      {"job form", "b\n", {{13, 2, 18, 79}}},
      {"locator", "*\n", {{6, 19, 11, 57}}},
      {"directory viewer", "g\n", {{6, 19, 11, 57}}},
      // A band of another colour right under the top edge is text, not an outline going on.
      {"directory viewer's drive", "g\ny\n", {{4, 18, 13, 58}}},
      {"not located", "b\n", {}, false},
      {"locator asks", "*\ny\n", {}, false},
  };
  for (const Popup& p : popups) {
    SCOPED_TRACE(p.name);
    const auto run = test::runShell(
        test::sessionOptions(p.keys + "snap popup\n", p.located ? located : bare, "C=" + root.path()));
    const test::Snapshot snap = run.snap("popup");
    ASSERT_TRUE(snap.ok()) << run.stderrText;
    const EgaModel model = modelOf(snap);
    std::vector<std::string> rows;
    for (int r = 0; r < EgaModel::Rows; ++r) rows.push_back(terminalRow(model, r));
    std::string shown;
    for (const std::string& r : rows) shown += r + "\n";
    // Whatever the window draws in a cell that is no character, the terminal
    // shows something of.
    for (int r = 1; r <= EgaModel::Rows; ++r)
      for (int c = 1; c <= EgaModel::Cols; ++c)
        if (snap.text(r, c, 1) == "\uFFFD") {
          EXPECT_NE(utf8(terminalCellFor(model, r - 1, c - 1).ch), " ") << r << "," << c << "\n" << shown;
        }
    for (const Outline& o : p.outlines) {
      auto at = [&](int row, int col) { return utf8(terminalCellFor(model, row - 1, col - 1).ch); };
      const char* corners[] = {o.doubled ? "╔" : "┌", o.doubled ? "╗" : "┐", o.doubled ? "╚" : "└",
                               o.doubled ? "╝" : "┘"};
      EXPECT_EQ(at(o.top, o.left), corners[0]) << shown;
      EXPECT_EQ(at(o.top, o.right), corners[1]) << shown;
      EXPECT_EQ(at(o.bottom, o.left), corners[2]) << shown;
      EXPECT_EQ(at(o.bottom, o.right), corners[3]) << shown;
      const std::string across = o.doubled ? "═" : "─", down = o.doubled ? "║" : "│";
      for (int c = o.left + 1; c < o.right; ++c) {
        EXPECT_EQ(at(o.top, c), across) << "top, column " << c;
        EXPECT_EQ(at(o.bottom, c), across) << "bottom, column " << c;
      }
      for (int r = o.top + 1; r < o.bottom; ++r) {
        EXPECT_EQ(at(r, o.left), down) << "left, row " << r;
        EXPECT_EQ(at(r, o.right), down) << "right, row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace pix
