#pragma once
// The usage log "pixtrim.use" beside the program: one line per job, CR LF,
// in fixed columns that a person reads at 80 columns and -s reads back:
//
//   DATE       TIME  M STAT   BEFORE    AFTER SAVED SOURCE -> ARCHIVE
//   2026-12-23 20:52 3 DONE    48213    40117 16.7% samples/cat.gif -> out.gif
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixtrim {

inline constexpr const char* kLogName = "pixtrim.use";
// The widest line, in bytes: the Shell's viewer shows each byte as one
// character on a row of 80.
inline constexpr std::size_t kLogWidth = 80;

struct LogEntry {
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM
  int method = 1;
  // DONE: smaller; SAME: the source's bytes; PART: written from a source that
  // ended before its trailer; FAIL: nothing written
  std::string status;
  std::optional<std::uint64_t> before, after;
  std::string job;  // "SOURCE -> ARCHIVE" as shownJob gives it
};

LogEntry logEntry(const std::tm& local, int method, const std::string& status, std::optional<std::uint64_t> before,
                  std::optional<std::uint64_t> after, const std::string& job);

// YYYY-MM-DD and HH:MM.
std::string isoDate(const std::tm& t);
std::string clockTime(const std::tm& t);

// The line without its CR LF.
std::string formatLogLine(const LogEntry& e);
std::string logHeading();
// nullopt for the heading and for a line that is not a job line.
std::optional<LogEntry> parseLogLine(std::string_view line);
bool isLogHeading(std::string_view line);

// "16.7%": one decimal, rounded down so that a gain shows only once it is there.
std::string savingText(std::uint64_t before, std::uint64_t after);

// Lines as the Shell reads them: CR LF, a lone CR or LF, a Ctrl-Z ends the text.
std::vector<std::string> splitLines(std::string_view text);

// Appends one line (and the heading when the log is new) without ever
// leaving a half-written log. Throws std::system_error.
void appendLogLine(const std::string& logPath, const std::string& line);

}  // namespace pixtrim
