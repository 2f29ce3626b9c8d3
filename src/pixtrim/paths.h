#pragma once
// How paths are shown: host paths handed over by the Shell are long, so a
// path inside the program's own folder is shown relative to it (the folder
// the Shell shows as a drive), one in the home folder from "~", and a path
// that still does not fit loses its leading folders first.
#include <string>

namespace pixtrim {

// Absolute and lexically normal, from `cwd` for a relative path.
std::string absolutePath(const std::string& path, const std::string& cwd);

std::string shownPath(const std::string& absolute, const std::string& programDir, const std::string& home);

// "SOURCE -> ARCHIVE", the archive by its name alone when it sits beside the
// source, in at most `room` bytes as fittedJob shortens it.
std::string shownJob(const std::string& source, const std::string& archive, const std::string& programDir,
                     const std::string& home, std::size_t room);

// "SOURCE -> ARCHIVE" in at most `room` bytes, for the usage log, which the
// Shell shows byte for byte in code page 437 on 80 columns: an archive of
// the source's name is shown by its folder ("small/"), the longer path
// loses folders from its middle first ("~/.../samples/x.gif"), then its
// first folder; a file name is cut (in its middle, keeping its extension)
// only when the name alone is too long.
std::string fittedJob(const std::string& source, const std::string& archive, std::size_t room);

// At most `room` characters (UTF-8 aware), cutting from the left behind "...".
std::string fitLeft(const std::string& text, std::size_t room);

// Control characters (a newline in a file name) become '?', so one job
// stays one line.
std::string printable(const std::string& text);

// Characters of UTF-8 text as a terminal counts them.
std::size_t columns(const std::string& text);

}  // namespace pixtrim
