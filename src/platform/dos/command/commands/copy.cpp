// COPY: files to a folder, to new names (wildcards in the new name), or
// several joined into one (A+B, or a pattern onto a single file).
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/command/commands/file_commands.h"
#include "platform/dos/command/commands/file_set.h"
#include "platform/dos/command/commands/handlers.h"
#include "platform/dos/command/commands/replacing_file.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_name.h"
#include "platform/dos/files/wildcard.h"
#include "platform/runtime_error.h"

namespace pix {

namespace {

struct Source {
  FileSet named;
  std::string host;  // host name in the set's folder
  std::string path() const { return hostFile(named, host); }
};

std::optional<struct stat> statOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool sameFile(const std::string& a, const std::string& b) {
  const auto sa = statOf(a), sb = statOf(b);
  return sa && sb && sa->st_dev == sb->st_dev && sa->st_ino == sb->st_ino;
}

// Splits "a+b+c" into its parts.
std::vector<std::string> plusParts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('+', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

class Copier {
 public:
  Copier(CommandContext& ctx, bool confirm) : ctx_(ctx), confirm_(confirm) {}

  // Whether `target` may be written: asks when it exists. False skips it,
  // or stops the command when stopped() says so.
  bool mayReplace(const std::string& target, const std::string& shown) {
    if (!confirm_ || all_ || !statOf(target)) return true;
    const char answer = ask(ctx_, "Overwrite " + shown + " (Yes/No/All)?", "YNA");
    if (answer == 'A') all_ = true;
    stopped_ = answer == kStopped;
    return answer == 'Y' || answer == 'A';
  }
  bool stopped() const { return stopped_; }

  // Writes the sources, one after another, as `target`. Failed: shown.
  // Stopped: Ctrl-C or Ctrl-Break, and the target is as it was.
  enum class Outcome { Done, Failed, Stopped };
  Outcome write(const std::vector<std::string>& sources, const std::string& target) {
    try {
      if (isReadOnlyFile(target)) raise(err::PathFileAccess);
      const auto st = statOf(sources.front());
      // A copy is a new file: it may be run as its source may, but it is
      // never read-only, as DOS made copies with no attributes but archive.
      ReplacingFile out(target, st ? (st->st_mode | S_IWUSR) : 0644);
      const auto stop = [this] { return ctx_.console.breakPressed(); };
      for (const std::string& s : sources)
        if (!out.append(s, stop)) {
          ctx_.line("^C");
          ctx_.processor.noteBreak();
          return Outcome::Stopped;
        }
      if (sources.size() == 1) out.stampAs(sources.front());
      out.commit();
      return Outcome::Done;
    } catch (const RuntimeError& e) {
      ctx_.line(fileFailure(e.number()));
      return Outcome::Failed;
    }
  }

 private:
  CommandContext& ctx_;
  bool confirm_;
  bool all_ = false;
  bool stopped_ = false;
};

}  // namespace

bool cmdCopy(CommandContext& ctx, const std::string& rest) {
  const FileArguments args = fileArguments(rest);
  if (!switchesKnown(ctx, args, {"Y", "-Y", "A", "B", "V"})) return true;
  if (args.paths.empty()) {
    ctx.line("Required parameter missing");
    return true;
  }
  if (args.paths.size() > 2) {
    ctx.line("Too many parameters - " + args.paths[2]);
    return true;
  }
  if (isConsoleName(args.paths[0])) {
    if (args.paths.size() == 2) return cmdCopyCon(ctx, args.paths[1]);
    ctx.line("File cannot be copied onto itself");
    ctx.line(countLine(0, "copied"));
    return true;
  }
  Dos& dos = ctx.dos;
  try {
    std::vector<Source> sources;
    const std::vector<std::string> parts = plusParts(args.paths[0]);
    bool wild = false;
    for (const std::string& part : parts) {
      const FileSet named = fileSet(dos, part);
      wild = wild || named.wild() || named.isFolder;
      const std::vector<std::string> found = matchingFiles(dos, named);
      if (found.empty() && parts.size() == 1) {
        ctx.line("File not found - " + part);
        ctx.line(countLine(0, "copied"));
        return true;
      }
      for (const std::string& host : found) sources.push_back({named, host});
    }
    if (sources.empty()) {
      ctx.line(countLine(0, "copied"));
      return true;
    }
    const bool joined = parts.size() > 1;
    // A device as the target takes every source, one after another, as one
    // file: the screen shows them, NUL keeps nothing.
    if (args.paths.size() == 2 && (isConsoleName(args.paths[1]) || isNulName(args.paths[1]))) {
      for (const Source& s : sources) {
        if (wild || joined) ctx.glyphLine(shownName(s.named, s.host));
        if (isConsoleName(args.paths[1])) showFileText(ctx, s.path());
      }
      ctx.line(countLine(1, "copied"));
      return true;
    }
    if (args.paths.size() == 2 && isPrinterName(args.paths[1])) {
      std::vector<std::string> paths;
      for (const Source& s : sources) {
        if (wild || joined) ctx.glyphLine(shownName(s.named, s.host));
        paths.push_back(s.path());
      }
      ctx.line(countLine(printFiles(ctx, paths) ? 1 : 0, "copied"));
      return true;
    }
    // Where the copies go: a folder (names kept), a name (or a pattern of
    // names), or with no target the first source itself when joining.
    std::optional<FileSet> target;
    if (args.paths.size() == 2)
      target = fileSet(dos, args.paths[1]);
    else if (!joined)
      target = fileSet(dos, ".");
    if (target && target->hostFolder.empty()) {
      ctx.line("Invalid path");
      ctx.line(countLine(0, "copied"));
      return true;
    }
    const bool intoFolder = target && target->isFolder;
    const bool concatenate = joined ? !intoFolder : (!intoFolder && !target->wild() && wild);
    Copier copier(ctx, confirmsOverwrite(ctx, args));

    if (concatenate) {
      const std::string out =
          target ? targetHostPath(dos, *target, hostText(target->name)) : sources.front().path();
      const std::string shown =
          target ? target->dosFolder + target->name : shownName(sources.front().named, sources.front().host);
      std::vector<std::string> inputs;
      for (std::size_t i = 0; i < sources.size(); ++i) {
        ctx.glyphLine(shownName(sources[i].named, sources[i].host));
        // The target, being written, can only be where the joined text starts.
        if (i > 0 && sameFile(sources[i].path(), out)) {
          ctx.line("Content of destination lost before copy");
          continue;
        }
        inputs.push_back(sources[i].path());
      }
      const bool ontoFirst = sameFile(inputs.front(), out);
      if (!ontoFirst && !copier.mayReplace(out, shown)) {
        if (!copier.stopped()) ctx.line(countLine(0, "copied"));
        return true;
      }
      const Copier::Outcome done = copier.write(inputs, out);
      if (done != Copier::Outcome::Stopped) ctx.line(countLine(done == Copier::Outcome::Done ? 1 : 0, "copied"));
      return true;
    }

    std::size_t copied = 0;
    for (const Source& s : sources) {
      std::string hostName = s.host;
      if (!intoFolder && !target->name.empty() && target->name != "*.*")
        hostName = target->wild() ? hostNameFromPattern(s.host, target->name) : hostText(target->name);
      const std::string out = targetHostPath(dos, *target, hostName);
      if (wild) ctx.glyphLine(shownName(s.named, s.host));
      if (sameFile(s.path(), out)) {
        ctx.line("File cannot be copied onto itself");
        continue;
      }
      if (isHostFolder(out)) {
        ctx.line("Access denied");
        continue;
      }
      if (!copier.mayReplace(out, target->dosFolder + dosName(out.substr(out.rfind('/') + 1)))) {
        if (copier.stopped()) return true;
        continue;
      }
      const Copier::Outcome done = copier.write({s.path()}, out);
      if (done == Copier::Outcome::Stopped) return true;
      if (done == Copier::Outcome::Done) ++copied;
    }
    ctx.line(countLine(copied, "copied"));
  } catch (const RuntimeError& e) {
    ctx.line(fileFailure(e.number()));
  }
  return true;
}

}  // namespace pix
