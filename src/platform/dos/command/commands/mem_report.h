#pragma once
// MEM's report of this machine's memory, in the layout of a DOS memory
// report, from the kernel's /proc/meminfo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pix {

struct MemInfo {
  std::uint64_t totalKb = 0, availableKb = 0, swapTotalKb = 0, swapFreeKb = 0;
};

// nullopt when the text lacks MemTotal. MemAvailable is preferred over
// MemFree (it counts what the kernel would give up for a new program).
std::optional<MemInfo> parseMemInfo(std::string_view text);
std::vector<std::string> memReport(const MemInfo& info);

}  // namespace pix
