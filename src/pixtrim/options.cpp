// The command line's switches and paths, and the usage line.
#include "pixtrim/options.h"

#include <charconv>
#include <string_view>

#include "pixtrim/failure.h"
#include "pixtrim/paths.h"

namespace pixtrim {

// A const at namespace scope is local to its source file by default; the extern declarations in
// options.h, included above, are what let other files link to this and kHelpText.
const char* const kUsageLine = "usage: pixtrim [-9bhilotu] [-m1|-m2|-m3] SOURCE... ARCHIVE, or pixtrim -s";

const char* const kHelpText =
    "Usage: pixtrim [-9bhilotu] [-m1|-m2|-m3] SOURCE... ARCHIVE\n"
    "       pixtrim -s\n"
    "       pixtrim --help | --version\n"
    "\n"
    "Makes GIF files smaller. A source may hold the wildcards * and ?, matched in\n"
    "any case (C:\\GIFS\\*.GIF, *.gif); with several sources the archive is a folder\n"
    "or a name such as OUT\\*.GIF, which each file's name fills in.\n"
    "\n"
    "  -m1 -m2 -m3  method: 1 most compression (lossy), 2 less, 3 lossless\n"
    "  -9  write GIF89a     -b  no NAME.BAK when the archive is the source\n"
    "  -h  no pixtrim header -i  take a file pixtrim made already\n"
    "  -l  no usage log line -o  replace an existing archive\n"
    "  -t  text only         -u  the archive gets the current time\n"
    "  -s  statistics over the usage log pixtrim.use beside the program\n"
    "\n"
    "Environment: PIXTRIM_MAX_PIXELS (the largest canvas, 268435456 pixels by\n"
    "default), PIXTRIM_THREADS (threads at work, the cores by default).\n"
    "The manual page tells the rest, exit statuses included: man pixtrim\n";

namespace {
// Starts with a space because it is appended directly to an error message.
const char* const kSwitches = " (switches: -9 -b -h -i -l -m1 -m2 -m3 -o -s -t -u)";
}

namespace {

// One switch may carry several letters (-ot); a method digit follows its m.
void applySwitch(const std::string& sw, Options& o) {
  if (sw.size() < 2) throw Failure(Usage, "pixtrim: a lone \"-\" is no switch" + std::string(kSwitches));
  for (std::size_t i = 1; i < sw.size(); ++i) {
    // Setting bit 0x20 turns 'M' (0x4D) into 'm' (0x6D) and leaves '9' (0x39) as it is, since
    // digits already have that bit.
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
        // The digit must sit in the same argument. Taking it with ++i keeps the loop from reading
        // it as a switch of its own, so -m2o sets method 2 and then overwrite. A later method
        // replaces an earlier one.
        if (i + 1 < sw.size() && sw[i + 1] >= '1' && sw[i + 1] <= '3') {
          o.method = sw[++i] - '0';
          break;
        }
        throw Failure(Usage, "pixtrim: the method switch is -m1, -m2 or -m3, not \"" + sw + "\"");
      default: throw Failure(Usage, "pixtrim: unknown switch \"" + sw + "\"" + std::string(kSwitches));
    }
  }
}

}  // namespace

namespace {

// Accepts plain decimal digits only: from_chars takes no leading space or plus sign, nor a minus
// for an unsigned type, and reports overflow through ec. The check on `end` turns down trailing
// text such as "12k". `text` must not be null.
std::uint64_t positiveNumber(const char* name, const char* text, std::uint64_t most) {
  const std::string_view t(text);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v == 0 || v > most)
    throw Failure(Usage, "pixtrim: " + std::string(name) + " is a whole number from 1 to " + std::to_string(most) +
                             ", not \"" + printable(std::string(t)) + "\"");
  return v;
}

}  // namespace

void applyEnvironment(Options& o, const char* maxPixels, const char* threads, unsigned cores) {
  if (maxPixels && *maxPixels)
    o.maxPixels = positiveNumber("PIXTRIM_MAX_PIXELS", maxPixels, std::uint64_t(1) << 48);
  // The core count is the default and a count of 0 becomes 1. This comes first so that
  // PIXTRIM_THREADS can replace it below.
  o.threads = cores > 0 ? cores : 1;
  if (threads && *threads) {
    // The limit of 1024 also means the cast to unsigned loses nothing.
    o.threads = unsigned(positiveNumber("PIXTRIM_THREADS", threads, 1024));
    o.threadsGiven = true;
  }
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    (args[0] == "--help" ? o.help : o.version) = true;
    return o;
  }
  for (const std::string& a : args)
    if (a == "--help" || a == "--version") throw Failure(Usage, "pixtrim: --help and --version go alone");
  std::vector<std::string> paths;
  bool switches = true;
  // Switches may stand between paths until the first "--"; after it everything is a path, even a
  // name starting with a dash. An empty argument counts as a path.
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
  // At least one source and the archive are needed. The last path is the archive: a.gif b.gif OUT
  // gives two sources and OUT.
  if (paths.size() < 2) throw Failure(Usage, kUsageLine);
  o.archive = paths.back();
  paths.pop_back();
  o.sources = std::move(paths);
  return o;
}

}  // namespace pixtrim
