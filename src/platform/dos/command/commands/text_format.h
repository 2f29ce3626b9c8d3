#pragma once
// Column helpers shared by the reports of the internal commands.
#include <cstdint>
#include <string>
#include <string_view>

namespace pix {

std::string thousands(std::uint64_t n);  // 1234567 -> "1,234,567", as DOS 6 printed numbers
std::string padRight(std::string_view s, std::size_t width);
std::string padLeft(std::string_view s, std::size_t width);

}  // namespace pix
