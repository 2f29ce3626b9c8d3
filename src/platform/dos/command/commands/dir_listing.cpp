// DIR's switches, its orders and the lines it prints, wide or one a line, page by page.
#include "platform/dos/command/commands/dir_listing.h"

#include "platform/dos/command/commands/text_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace pix {

namespace {

// DOS folded case in ASCII only; the locale has no say in a listing's order.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
// The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
// accept.
char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool dotEntry(const DirEntry& e) { return e.directory && (e.name == "." || e.name == ".."); }

}  // namespace

// Cuts the line into tokens at blanks and at "/", so "*.TXT/W/P" is one path and two switches. The
// first bad token ends the parse with error set, so a caller must look at error before using the
// switches.
DirArguments parseDirArguments(std::string_view rest) {
  DirArguments out;
  DirSwitches& sw = out.switches;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < rest.size()) {
    if (blank(rest[i])) {
      ++i;
      continue;
    }
    // A quoted name keeps its blanks and slashes: "new folder" is one path.
    std::size_t end = i;
    bool quoted = false;
    // The first character is taken untested: a token that starts with "/" would otherwise end at
    // once with length zero, and the outer loop would not advance. An unclosed quote runs to the
    // end of the line.
    do {
      if (rest[end] == '"') quoted = !quoted;
      ++end;
    } while (end < rest.size() && (quoted || (!blank(rest[end]) && rest[end] != '/')));
    const std::string_view token = rest.substr(i, end - i);
    i = end;
    if (token[0] != '/') {
      if (!sw.path.empty()) {
        out.error = "Too many parameters - " + std::string(token);
        return out;
      }
      for (char c : token)
        if (c != '"') sw.path += c;
      continue;
    }
    const std::string_view body = token.substr(1);
    const char letter = body.empty() ? '\0' : upper(body[0]);
    std::string_view value = body.empty() ? body : body.substr(1);
    // The colon is optional: "/O:N" and "/ON" mean the same.
    if (!value.empty() && value[0] == ':') value.remove_prefix(1);
    bool ok = true;
    switch (letter) {
      // Letters after the switch make it invalid, so "/WX" is refused.
      case 'W': ok = value.empty(), sw.wide = true; break;
      case 'P': ok = value.empty(), sw.pause = true; break;
      case 'A': sw.all = true; break;  // attribute filters: every name is shown anyway
      case 'O':
        // A bare /O means folders first, then names. A later /O replaces an earlier one.
        sw.order = value.empty() ? std::string("GN") : std::string();
        for (char c : value) {
          const char u = upper(c);
          // strchr also finds the string's closing zero, so a zero character has to be refused
          // separately.
          if (u == '\0' || !std::strchr("NESDG-", u)) ok = false;
          sw.order += u;
        }
        break;
      default: ok = false;
    }
    if (!ok) {
      out.error = "Invalid switch - " + std::string(token);
      return out;
    }
  }
  return out;
}

// The part after the last dot: "A.TAR.GZ" gives "GZ". A name without a dot, or whose only dot is
// its first character, has none.
std::string_view extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

namespace {

// Orders made of names and extensions only (the usual ones) compare one
// composed key per entry with memcmp: keys are built once, in one buffer, and
// the sort moves small views instead of strings.
bool textOnly(std::string_view order) { return order.find_first_not_of("NE") == std::string_view::npos; }

// Each key holds the parts the order asks for, then the folded name, then the name as spelt, with
// zeros between. For order "E", "B.TXT" becomes "txt", "b.txt", "B.TXT". A zero sorts below other
// characters, so "ab" comes before "abc", and the last two parts settle ties.
void sortByText(std::vector<DirEntry>::iterator first, std::vector<DirEntry>::iterator last,
                std::string_view order) {
  const std::size_t n = std::size_t(last - first);
  std::vector<std::size_t> begin(n + 1);
  std::string arena;
  std::size_t total = 0;
  // An upper bound, as an extension is shorter than its name. For order "N" and a five-letter name
  // it reserves 3 * 6 = 18 bytes, of which 17 are used.
  for (auto it = first; it != last; ++it) total += (order.size() + 2) * (it->name.size() + 1);
  arena.reserve(total);
  for (std::size_t i = 0; i < n; ++i) {
    begin[i] = arena.size();
    const std::string& name = first[std::ptrdiff_t(i)].name;
    for (char k : order) {
      const std::string_view part = k == 'E' ? extensionOf(name) : std::string_view(name);
      for (char c : part) arena += lower(c);
      arena += '\0';
    }
    for (char c : name) arena += lower(c);
    arena += '\0';
    arena += name;
  }
  begin[n] = arena.size();
  // Views are taken only now that the arena is complete; growing it could move the text they point
  // to. The index leads back to the entry.
  std::vector<std::pair<std::string_view, std::size_t>> keys(n);
  for (std::size_t i = 0; i < n; ++i)
    keys[i] = {std::string_view(arena).substr(begin[i], begin[i + 1] - begin[i]), i};
  std::sort(keys.begin(), keys.end());
  std::vector<DirEntry> sorted;
  sorted.reserve(n);
  // The entries go through a second vector, because moving them within the range would overwrite
  // some not yet placed.
  for (const auto& k : keys) sorted.push_back(std::move(first[std::ptrdiff_t(k.second)]));
  std::move(sorted.begin(), sorted.end(), first);
}

// Handles orders with size, date, folders first or "-". The folded texts are made once per entry,
// not per comparison. The entry pointers hold because the range itself is untouched until the sort
// is done.
void sortByKeys(std::vector<DirEntry>::iterator first, std::vector<DirEntry>::iterator last,
                std::string_view order) {
  struct Keyed {
    std::string name, ext;
    DirEntry* entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(std::size_t(last - first));
  for (auto it = first; it != last; ++it)
    keyed.push_back({lowered(it->name), lowered(extensionOf(it->name)), &*it});
  // A "-" turns round only the key right after it: "-SN" puts the largest size first and equal
  // sizes in rising name order.
  auto less = [order](const Keyed& a, const Keyed& b) {
    bool reverse = false;
    for (char k : order) {
      if (k == '-') {
        reverse = true;
        continue;
      }
      int c = 0;
      switch (k) {
        case 'N': c = a.name.compare(b.name); break;
        case 'E': c = a.ext.compare(b.ext); break;
        case 'S': c = a.entry->size < b.entry->size ? -1 : a.entry->size > b.entry->size ? 1 : 0; break;
        case 'D': c = a.entry->stamp < b.entry->stamp ? -1 : b.entry->stamp < a.entry->stamp ? 1 : 0; break;
        // A folder against a file gives 0 - 1 = -1, so the folder comes first.
        case 'G': c = int(b.entry->directory) - int(a.entry->directory); break;
      }
      if (reverse) c = -c;
      reverse = false;
      if (c != 0) return c < 0;
    }
    // With all keys equal the folded name decides, then the exact spelling, so the result does not
    // hang on the order the host returned the names in.
    if (int c = a.name.compare(b.name)) return c < 0;
    return a.entry->name < b.entry->name;
  };
  std::sort(keyed.begin(), keyed.end(), less);
  std::vector<DirEntry> sorted;
  sorted.reserve(keyed.size());
  for (Keyed& k : keyed) sorted.push_back(std::move(*k.entry));
  std::move(sorted.begin(), sorted.end(), first);
}

}  // namespace

// "." and ".." stay at the top whatever the order, even a reversed one. An empty order counts as
// text only and sorts by name.
void sortEntries(std::vector<DirEntry>& entries, std::string_view order) {
  auto front = std::stable_partition(entries.begin(), entries.end(), dotEntry);
  std::sort(entries.begin(), front, [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  if (textOnly(order))
    sortByText(front, entries.end(), order);
  else
    sortByKeys(front, entries.end(), order);
}

// Tells whether a name fits DOS's short form, in either case of letters. "README.TXT" does;
// ".profile" (no base), "A." (dot without extension) and "A.TAR.GZ" (second dot) do not.
bool eightDotThree(std::string_view name) {
  if (name == "." || name == "..") return true;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass none of these tests, so a name with accented letters is treated as
    // long.
    if (c == '.' || (u < 0x80 && std::isalnum(u)) || (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c))) continue;
    return false;
  }
  return true;
}

std::vector<std::string> headerLines(char drive, const std::string& serial, const std::string& directory) {
  return {"",
          std::string(" Volume in drive ") + drive + " has no label",
          " Volume Serial Number is " + serial,
          "",
          " Directory of " + directory,
          ""};
}

std::string entryLine(const DirEntry& e) {
  const bool shortName = eightDotThree(e.name);
  std::string line;
  // The dot entries are kept whole: split at their first dot they would have no base.
  if (shortName && !dotEntry(e)) {
    const std::size_t dot = e.name.find('.');
    line = padRight(e.name.substr(0, dot), 8) + ' ' +
           padRight(dot == std::string::npos ? std::string() : e.name.substr(dot + 1), 3);
  } else {
    line = padRight(shortName ? e.name : std::string(), 12);
  }
  line += e.directory ? std::string("    <DIR>     ") : padLeft(thousands(e.size), 14);
  const DosStamp& s = e.stamp;
  // Hour 0 shows as 12 with "a", 12 as 12 with "p", and 15 as 3 with "p".
  const int hour12 = s.hour % 12 == 0 ? 12 : s.hour % 12;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " %02d-%02d-%02d  %2d:%02d%c", s.month % 100, s.day % 100, s.year % 100,
                hour12, s.minute % 60, s.hour < 12 ? 'a' : 'p');
  line += stamp;
  if (!shortName) line += "  " + e.name;
  return line;
}

std::vector<std::string> wideRows(const std::vector<DirEntry>& entries) {
  // Five columns of 16 fill an 80-column row. A 15-character name spans (15 + 16) / 16 = 1 column,
  // a 16-character one spans 2.
  constexpr std::size_t kColumn = 16, kColumns = 5;
  std::vector<std::string> rows;
  std::string row;
  std::size_t used = 0;  // columns taken in `row`
  for (const DirEntry& e : entries) {
    const std::string shown = e.directory ? "[" + e.name + "]" : e.name;
    // At least one blank between two names.
    const std::size_t span = std::max<std::size_t>(1, (shown.size() + kColumn) / kColumn);
    // With four columns used, a name spanning two starts a new row. The test for used > 0 lets a
    // name wider than a whole row stand alone without an empty row before it.
    if (used > 0 && used + span > kColumns) {
      rows.push_back(std::move(row));
      row.clear();
      used = 0;
    }
    // Padding is added only when another name follows, so rows end without blanks. A span is wider
    // than its text, so the subtraction cannot go below zero.
    if (used > 0) row.append(used * kColumn - row.size(), ' ');
    row += shown;
    used += span;
  }
  if (used > 0) rows.push_back(std::move(row));
  return rows;
}

// The widths line the figures up on the right: 9 + 8 for " file(s)" + 15 = 32, the width of the
// second line's number.
std::vector<std::string> summaryLines(std::uint64_t files, std::uint64_t bytes, std::uint64_t freeBytes) {
  return {padLeft(thousands(files), 9) + " file(s)" + padLeft(thousands(bytes), 15) + " bytes",
          padLeft(thousands(freeBytes), 32) + " bytes free"};
}

// Rows a line takes on an 80-column screen: 80 characters need 1, 81 need 2, and an empty line
// still takes 1.
int screenRows(std::string_view line) { return line.empty() ? 1 : int((line.size() + 79) / 80); }

// Gives the index of the first line of each page after the first: 30 one-row lines with 24 rows to
// a page give a single point, 24.
std::vector<std::size_t> pausePoints(const std::vector<std::string>& lines, int pageRows) {
  std::vector<std::size_t> points;
  int used = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int rows = screenRows(lines[i]);
    // used > 0 keeps a line taller than the page from causing a pause before the very first line
    // or an endless wait for room; it gets a page of its own.
    if (used > 0 && used + rows > pageRows) {
      points.push_back(i);
      used = 0;
    }
    used += rows;
  }
  return points;
}

}  // namespace pix
