#include "pixtrim/options.h"

#include "pixtrim/failure.h"

namespace pixtrim {

const char* const kUsageLine = "usage: pixtrim [-9bhilotu] [-m1|-m2|-m3] SOURCE ARCHIVE, or pixtrim -s";

namespace {
const char* const kSwitches = " (switches: -9 -b -h -i -l -m1 -m2 -m3 -o -s -t -u)";
}

namespace {

// One switch may carry several letters (-ot); a method digit follows its m.
void applySwitch(const std::string& sw, Options& o) {
  if (sw.size() < 2) throw Failure(Usage, "pixtrim: a lone \"-\" is no switch" + std::string(kSwitches));
  for (std::size_t i = 1; i < sw.size(); ++i) {
    switch (sw[i] | 0x20) {  // DOS users type switches in either case
      case '9': o.signature89a = true; break;
      case 'b': o.noBackup = true; break;
      case 'h': o.noHeader = true; break;
      case 'i': o.acceptHeader = true; break;
      case 'l': o.noLog = true; break;
      case 'o': o.overwrite = true; break;
      case 't': o.textOnly = true; break;
      case 'u': o.currentTime = true; break;
      case 's': o.statistics = true; break;
      case 'm':
        if (i + 1 < sw.size() && sw[i + 1] >= '1' && sw[i + 1] <= '3') {
          o.method = sw[++i] - '0';
          break;
        }
        throw Failure(Usage, "pixtrim: the method switch is -m1, -m2 or -m3, not \"" + sw + "\"");
      default:
        throw Failure(Usage, "pixtrim: unknown switch \"" + sw + "\"" + std::string(kSwitches));
    }
  }
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> paths;
  bool switches = true;
  for (const std::string& a : args) {
    if (switches && a == "--") {
      switches = false;
    } else if (switches && a.size() > 0 && a[0] == '-') {
      applySwitch(a, o);
    } else {
      paths.push_back(a);
    }
  }
  // The statistics call carries two placeholder paths; they mean nothing.
  if (o.statistics) return o;
  if (paths.size() != 2) throw Failure(Usage, kUsageLine);
  o.source = paths[0];
  o.archive = paths[1];
  return o;
}

}  // namespace pixtrim
