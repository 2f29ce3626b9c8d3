/*
 * Interprets a presenter's output byte by byte and keeps the resulting screen in memory, for a
 * test to compare. feed splits its input into the strings that hide and show the cursor, escape
 * sequences and characters; the private readers each return the index where reading goes on.
 * Position, colours and the pending wrap persist between calls, but a sequence or character must
 * be complete within one call. Unexpected output is recorded as a test failure without ending the
 * test.
 */
#pragma once
// A small terminal for tests: it carries out the cursor moves, colours and
// characters the presenter writes, as an xterm does, and fails on anything
// else, so that what it ends up showing can be compared with what was meant.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/presenters/term_screen.h"

namespace pix::test {

class MiniTerminal {
 public:
  // Row by row: the cell at row r, column c is at r * kTermCols + c.
  std::array<CellArt, kTermCols * kTermRows> cells{};
  int row = 0, col = 0;
  // Set after a character lands in the last column: the cursor stays there and moves to the next
  // line only when another character comes. A cursor move cancels it.
  bool pendingWrap = false;
  bool cursorShown = true;
  Rgb fg{0xAA, 0xAA, 0xAA}, bg{0, 0, 0};
  // Matched as whole strings before other escapes, since control() takes no '?'. Neither may be
  // empty: an empty string matches everywhere and feed would never move on.
  std::string hide = "\x1b[?25l", show = "\x1b[?25h";

  void feed(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (s.compare(i, hide.size(), hide) == 0) {
        cursorShown = false;
        i += hide.size();
      } else if (s.compare(i, show.size(), show) == 0) {
        cursorShown = true;
        i += show.size();
      } else if (s[i] == '\x1b') {
        i = control(s, i);
      } else {
        i = character(s, i);
      }
    }
  }

 private:
  std::size_t control(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape at " << i;
      return s.size();
    }
    std::size_t j = i + 2;
    // Starts with one 0 so that a parameter left out reads as 0, which the moves below treat as 1.
    std::vector<int> params{0};
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
      if (s[j] == ';')
        params.push_back(0);
      else
        params.back() = params.back() * 10 + (s[j] - '0');
      ++j;
    }
    if (j >= s.size()) {
      ADD_FAILURE() << "sequence cut short";
      return s.size();
    }
    switch (s[j]) {
      case 'H':
        // Positions are sent counting from 1 and kept counting from 0: "\x1b[3;10H" gives row 2,
        // column 9.
        row = std::max(params[0], 1) - 1;
        col = (params.size() > 1 ? std::max(params[1], 1) : 1) - 1;
        pendingWrap = false;
        break;
      case 'C':
        col = std::min(col + std::max(params[0], 1), kTermCols - 1);
        pendingWrap = false;
        break;
      case 'm': sgr(params); break;
      default: ADD_FAILURE() << "unexpected sequence ending in " << s[j];
    }
    return j + 1;
  }

  void sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      // Accepts only 38;2;r;g;b and 48;2;r;g;b, several in a row if need be. Palette colours, bold
      // and even a plain reset count as failures.
      if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        const Rgb c{std::uint8_t(p[k + 2]), std::uint8_t(p[k + 3]), std::uint8_t(p[k + 4])};
        (p[k] == 38 ? fg : bg) = c;
        // With the loop's own step this passes all five numbers.
        k += 4;
      } else {
        ADD_FAILURE() << "unexpected colour parameter " << p[k];
      }
    }
  }

  std::size_t character(const std::string& s, std::size_t i) {
    const auto lead = std::uint8_t(s[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the lead byte's payload bits; each following byte adds six. E2 96 88 goes 0x2, 0x96,
    // 0x2588.
    char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (std::uint8_t(s[i + k]) & 0x3F);
    if (cp < 0x20) ADD_FAILURE() << "control character " << int(cp) << " written";
    if (pendingWrap) {
      // Auto-margins: the character goes to the start of the next line.
      col = 0;
      // On the last row it stays there: nothing scrolls.
      row = std::min(row + 1, kTermRows - 1);
      pendingWrap = false;
    }
    cells[row * kTermCols + col] = CellArt{cp, fg, bg};
    if (col == kTermCols - 1)
      pendingWrap = true;
    else
      ++col;
    return i + len;
  }
};

}  // namespace pix::test
