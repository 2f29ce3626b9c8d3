// PIXSHELL_DRIVES parsed into drive letters and host folders.
#include "platform/dos/files/drive_map.h"

#include <stdexcept>

namespace pix {

namespace {

// Parses a comma-separated drive list into a table indexed by letter. Items are trimmed and
// checked one at a time, and the first bad one throws, so no half-filled map is returned.
std::string trimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void malformed(const std::string& item, const std::string& why) {
  throw std::invalid_argument("\"" + item + "\": " + why);
}

}  // namespace

DriveMap DriveMap::parse(const std::string& text) {
  DriveMap map;
  std::size_t start = 0;
  // The loop ends only after an item with no comma behind it, so "C=/," goes round once more and
  // throws on the empty item, as an empty text does.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item =
        trimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (item.empty())
      throw std::invalid_argument("an empty item; expected LETTER=FOLDER items such as C=/,D=/mnt/data");
    // Splitting at the first '=' lets a folder name contain '='; it can't contain a comma.
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) malformed(item, "no '='; expected LETTER=FOLDER");
    const std::string letter = trimBlanks(item.substr(0, eq));
    std::string folder = trimBlanks(item.substr(eq + 1));
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z')))
      malformed(item, "the drive must be one letter A to Z");
    // For 'd', clearing bit 0x20 gives 'D', and the index is 3.
    const int index = (letter[0] & ~0x20) - 'A';
    if (map.folder[index]) malformed(item, std::string("drive ") + char('A' + index) + " is given twice");
    if (folder.empty() || folder[0] != '/') malformed(item, "the folder must be an absolute host path");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // By now "/mnt/data//" is "/mnt/data", while "/" has kept its only slash.
    map.folder[index] = folder;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return map;
}

}  // namespace pix
