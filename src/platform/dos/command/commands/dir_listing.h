#pragma once
// DIR's listing as text: switches, the order of entries, the lines of the
// normal and the wide format, and where a paged listing stops. Nothing here
// touches the screen or the disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pix {

struct DosStamp {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0;
  auto operator<=>(const DosStamp&) const = default;
};

struct DirEntry {
  std::string name;  // the DOS name of the host entry (code page 437)
  bool directory = false;
  std::uint64_t size = 0;
  DosStamp stamp;
};

struct DirSwitches {
  bool wide = false;
  bool pause = false;
  bool all = false;  // hidden (dot) names too
  std::string order =
      "N";           // sort keys: N name, E extension, S size, D date, G folders first; '-' reverses the next
  std::string path;  // "" = the current directory
};

// "/w/p/oe", "C:\GIF /O:E /W", "/OE". `error` holds DOS's complaint when the
// arguments make no sense ("Invalid switch - /X", "Too many parameters - X").
struct DirArguments {
  DirSwitches switches;
  std::string error;
};
DirArguments parseDirArguments(std::string_view rest);

// Sorts by the keys; "." and ".." stay in front. Ties end in byte order of
// the names, so a listing is always the same.
void sortEntries(std::vector<DirEntry>& entries, std::string_view order);

// A name DOS could have held: base of 1-8 and extension of 0-3 characters
// DOS allows in names, one dot at most.
bool eightDotThree(std::string_view name);
// After the last dot, unless the name begins with its only dot.
std::string_view extensionOf(std::string_view name);

std::vector<std::string> headerLines(char drive, const std::string& serial, const std::string& directory);
// "NAME     EXT         1,234 05-31-94   6:22a"; a name DOS could not have
// held comes whole after the date instead of being cut to fit the columns.
std::string entryLine(const DirEntry& e);
// Names in columns of 16 (five to a row), folders in brackets; a longer name
// takes as many columns as it needs and starts a new row when it would not fit.
std::vector<std::string> wideRows(const std::vector<DirEntry>& entries);
std::vector<std::string> summaryLines(std::uint64_t files, std::uint64_t bytes, std::uint64_t freeBytes);

// Screen rows a line takes on an 80-column teletype (an empty line takes one).
int screenRows(std::string_view line);
// Indexes of the lines before which a paged listing waits for a key: each
// page holds at most pageRows rows, the last screen row being kept for the
// prompt. A line never splits across pages.
std::vector<std::size_t> pausePoints(const std::vector<std::string>& lines, int pageRows);

}  // namespace pix
