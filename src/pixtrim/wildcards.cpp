// DOS wildcards on the command line: the files a source pattern matches, and each
// one's archive name from a COPY-style pattern.
#include "pixtrim/wildcards.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "pixtrim/files.h"

namespace pixtrim {

namespace {

char fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool glob(const char* p, const char* n) {
  // Iterative: backtracks only to the last star, so no pattern costs more
  // than pattern length times name length.
  const char *star = nullptr, *resume = nullptr;
  while (*n) {
    if (*p == '?' || (*p && *p != '*' && fold(*p) == fold(*n))) {
      ++p, ++n;
    } else if (*p == '*') {
      star = p++;
      resume = n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// Name and extension, split at the last dot that is not the first character.
std::pair<std::string, std::string> split(const std::string& name, bool& dot) {
  const std::size_t at = name.rfind('.');
  dot = at != std::string::npos && at != 0;
  if (!dot) return {name, ""};
  return {name.substr(0, at), name.substr(at + 1)};
}

std::string fill(const std::string& pattern, const std::string& source) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) out += source[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

bool leadsInside(const std::string& link, const std::string& folder) {
  char* target = ::realpath(link.c_str(), nullptr);
  char* base = ::realpath(folder.c_str(), nullptr);
  bool inside = false;
  if (target && base) {
    const std::string t = target, b = base;
    inside = b == "/" || (t.size() > b.size() && t.compare(0, b.size(), b) == 0 && t[b.size()] == '/');
  }
  std::free(target);
  std::free(base);
  return inside;
}

}  // namespace

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool dosMatch(const std::string& pattern, const std::string& name) {
  if (glob(pattern.c_str(), name.c_str())) return true;
  return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
         name.find('.') == std::string::npos && glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

std::vector<std::string> matchingFiles(const std::string& pattern) {
  const std::string folder = folderOf(pattern), want = nameOf(pattern);
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return {};
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || (name[0] == '.' && want[0] != '.')) continue;
    if (!dosMatch(want, name)) continue;
    // COPY takes files, never folders.
    struct stat st {};
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    if (::lstat(path.c_str(), &st) != 0) continue;
    // A pattern stands for what lies in its folder: a link counts only where
    // it leads to a file inside it, so no name matched reads from elsewhere
    // (the Shell hands a pattern over from a drive that must not be left).
    if (S_ISLNK(st.st_mode) && (!leadsInside(path, folder) || ::stat(path.c_str(), &st) != 0)) continue;
    if (S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const auto less = [](char x, char y) { return fold(x) < fold(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    return a < b;
  });
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back((folder == "/" ? "" : folder) + "/" + n);
  return paths;
}

std::string copyName(const std::string& pattern, const std::string& source) {
  bool patternDot = false, sourceDot = false;
  const auto [pStem, pExt] = split(pattern, patternDot);
  const auto [sStem, sExt] = split(source, sourceDot);
  // Without a dot in the pattern, a star takes the whole name, extension too.
  if (!patternDot) return fill(pattern, source);
  const std::string stem = fill(pStem, sStem), ext = fill(pExt, sExt);
  return ext.empty() ? stem : stem + "." + ext;
}

}  // namespace pixtrim
