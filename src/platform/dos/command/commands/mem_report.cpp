// The lines of the memory report, in DOS's layout, from the host's figures.
#include "platform/dos/command/commands/mem_report.h"

#include <charconv>

#include "platform/dos/command/commands/text_format.h"

namespace pix {

namespace {

// Returns the number from the first line that starts with the name and a colon. Asking for the
// colon right behind the name keeps a longer key with the same beginning from matching.
std::optional<std::uint64_t> field(std::string_view text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    std::uint64_t value = 0;
    // Parsing stops at the first character that is not a digit, so "MemTotal:  2048 kB" yields
    // 2048 and the unit is passed over.
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // A line without digits, or with a number too large for 64 bits, counts as a missing field.
    if (ec != std::errc() || ptr == line.data()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::string kb(std::uint64_t n) { return thousands(n) + "K"; }

std::string row(std::string_view label, std::uint64_t total, std::uint64_t used, std::uint64_t free) {
  return padRight(label, 16) + padLeft(kb(total), 14) + padLeft(kb(used), 16) + padLeft(kb(free), 16);
}

}  // namespace

std::optional<MemInfo> parseMemInfo(std::string_view text) {
  MemInfo m;
  auto total = field(text, "MemTotal");
  if (!total) return std::nullopt;
  m.totalKb = *total;
  auto available = field(text, "MemAvailable");
  if (!available) available = field(text, "MemFree");
  // Capped at the total because memReport subtracts it in unsigned arithmetic, where a larger
  // value would wrap around. With neither field present it becomes 0, and all memory shows as
  // used.
  m.availableKb = std::min(available.value_or(0), m.totalKb);
  m.swapTotalKb = field(text, "SwapTotal").value_or(0);
  m.swapFreeKb = std::min(field(text, "SwapFree").value_or(0), m.swapTotalKb);
  return m;
}

std::vector<std::string> memReport(const MemInfo& m) {
  // The dashes span 16+2+12+4+12+4+12 = 62 characters, the same as a row's 16+14+16+16, so the
  // number columns end at 30, 46 and 62 in the heading, the rules and the rows alike.
  const std::string rule = std::string(16, '-') + "  " + std::string(12, '-') + "    " + std::string(12, '-') +
                           "    " + std::string(12, '-');
  const std::uint64_t total = m.totalKb + m.swapTotalKb;
  const std::uint64_t free = m.availableKb + m.swapFreeKb;
  return {"",
          padRight("Memory Type", 16) + padLeft("Total", 14) + "  =" + padLeft("Used", 13) + "  +" +
              padLeft("Free", 13),
          rule,
          row("Physical memory", m.totalKb, m.totalKb - m.availableKb, m.availableKb),
          row("Swap", m.swapTotalKb, m.swapTotalKb - m.swapFreeKb, m.swapFreeKb),
          rule,
          row("Total memory", total, total - free, free),
          "",
          "Largest executable program size " + padLeft(kb(m.availableKb), 14) + " (" +
              thousands(m.availableKb * 1024) + " bytes)",
          ""};
}

}  // namespace pix
