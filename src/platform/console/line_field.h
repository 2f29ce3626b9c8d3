#pragma once
// The line edit behind ReadField and ReadWholeLine: the text is echoed at the cursor,
// wraps at the right edge and scrolls the window when it runs past its foot.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/console/key.h"

namespace pix {

class Console;

class LineField {
 public:
  LineField(Console& console, std::size_t maxLength);
  // True when the key ended the line (Enter).
  bool key(const Key& k);
  // The line; the cursor goes to the start of the next line.
  std::string finish();
  // The edit is taken away (the key trap): the cursor leaves the field.
  void abandon();

 private:
  void place(std::size_t index, std::uint8_t ch);
  void redrawFrom(std::size_t index);
  void showCursor();
  int rowOf(std::size_t index) const;
  int colOf(std::size_t index) const;
  void ensureVisible(std::size_t index);

  Console& con_;
  std::size_t max_;
  std::string text_;
  std::size_t pos_ = 0;
  std::size_t shown_ = 0;
  int startRow_, startCol_;
};

// One field of an INPUT line: leading blanks dropped, then a quoted string or
// everything up to a comma, trailing blanks dropped. nullopt when more than
// one field was typed (the caller asks again).
std::optional<std::string> parseField(const std::string& line);

}  // namespace pix
