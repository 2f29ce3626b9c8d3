// A typed line on the screen: editing keys, the cursor, and a field that wraps over
// several rows.
#include "platform/console/line_field.h"

#include "platform/console/console.h"

namespace pix {

// Edits one line in text_ and mirrors it on the console: a key changes the text and pos_, the
// changed tail is redrawn, and the cursor is placed again. Screen positions are computed from the
// start position, which moves up whenever the window scrolls. Once key() returns true, finish()
// yields the text; abandon() only hides the cursor after it.
LineField::LineField(Console& console, std::size_t maxLength) : con_(console), max_(maxLength) {
  startRow_ = con_.row();
  startCol_ = con_.column();
  if (startCol_ > 80) {
    con_.lineEnd();
    startRow_ = con_.row();
    startCol_ = 1;
  }
  showCursor();
}

// With startCol_ 75, index 6 gives (74 + 6) / 80 = 1 row down, at column 1.
int LineField::rowOf(std::size_t index) const { return startRow_ + int((startCol_ - 1 + index) / 80); }
int LineField::colOf(std::size_t index) const { return int((startCol_ - 1 + index) % 80) + 1; }

void LineField::ensureVisible(std::size_t index) {
  // Stops once the field starts at the window's top, so an index can still lie below the window;
  // place() and showCursor() therefore limit the row to 25.
  while (rowOf(index) > con_.windowBottom() && startRow_ > con_.windowTop()) {
    con_.scrollForEdit();
    --startRow_;
  }
}

void LineField::place(std::size_t index, std::uint8_t ch) {
  ensureVisible(index);
  if (rowOf(index) <= 25) con_.placeCell(rowOf(index), colOf(index), ch);
}

void LineField::redrawFrom(std::size_t index) {
  for (std::size_t i = index; i < text_.size(); ++i) place(i, std::uint8_t(text_[i]));
  // Blanks the cells left over from a longer text: after 5 characters shrink to 4, index 4 is
  // cleared.
  for (std::size_t i = text_.size(); i < shown_; ++i) place(i, ' ');
  shown_ = text_.size();
}

void LineField::showCursor() {
  ensureVisible(pos_);
  con_.setCursorAt(std::min(rowOf(pos_), 25), colOf(pos_), true);
}

bool LineField::key(const Key& k) {
  if (k.ch == 13) return true;
  if (k.ch == 0) {
    switch (k.scan) {
      case scan::Left:
        if (pos_ > 0) --pos_;
        break;
      case scan::Right:
        if (pos_ < text_.size()) ++pos_;
        break;
      case scan::Home: pos_ = 0; break;
      case scan::End: pos_ = text_.size(); break;
      case scan::Del:
        if (pos_ < text_.size()) {
          text_.erase(pos_, 1);
          redrawFrom(pos_);
        }
        break;
      default: break;
    }
  } else if (k.ch == 8) {
    if (pos_ > 0) {
      text_.erase(--pos_, 1);
      redrawFrom(pos_);
    }
  } else if (k.ch == 27) {
    text_.clear();
    pos_ = 0;
    redrawFrom(0);
  } else if (k.ch >= 32 && k.ch != 127) {
    if (text_.size() >= max_) {
      con_.Beep();
    } else {
      text_.insert(pos_, 1, char(k.ch));
      // Redrawn before pos_ advances, so that the inserted character itself is drawn.
      redrawFrom(pos_);
      ++pos_;
    }
  }
  showCursor();
  return false;
}

std::string LineField::finish() {
  pos_ = text_.size();
  ensureVisible(pos_);
  con_.setCursorAt(std::min(rowOf(pos_), 25), colOf(pos_), false);
  // The end of the text may sit exactly at the right edge: one line end.
  if (colOf(pos_) == 1 && pos_ > 0) con_.setCursorAt(std::min(rowOf(pos_) - 1, 25), 81, false);
  con_.lineEnd();
  return text_;
}

void LineField::abandon() {
  pos_ = text_.size();
  con_.setCursorAt(std::min(rowOf(pos_), 25), colOf(pos_), false);
}

std::optional<std::string> parseField(const std::string& line) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return std::string();
  std::string value;
  if (line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // Without a closing quote the rest of the line is the value, commas and trailing blanks
    // included.
    if (close == std::string::npos) return line.substr(i + 1);
    value = line.substr(i + 1, close - i - 1);
    const std::size_t after = line.find_first_not_of(' ', close + 1);
    if (after != std::string::npos) return std::nullopt;
    return value;
  }
  const std::size_t comma = line.find(',', i);
  if (comma != std::string::npos) return std::nullopt;
  value = line.substr(i);
  // line[i] is not a blank, so a last non-blank is always found.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

}  // namespace pix
