#pragma once
// The -s report over the usage log: jobs by status, bytes before and after
// by method, the best file. At most 22 lines, none wider than 79 columns.
#include <string>
#include <string_view>
#include <vector>

namespace pixtrim {

std::vector<std::string> statisticsReport(std::string_view logText, const std::string& shownLogPath);

// 1234567 as "1,234,567".
std::string grouped(unsigned long long n);

}  // namespace pixtrim
