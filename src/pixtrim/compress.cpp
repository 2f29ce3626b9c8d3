// One compression job: the source read and checked, the archive and backup written
// safely, each way it can fail as its own status.
#include "pixtrim/compress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <variant>

#include "gif/gif.h"
#include "pixtrim/failure.h"
#include "pixtrim/files.h"
#include "pixtrim/header.h"
#include "pixtrim/paths.h"
#include "pixtrim/picture.h"
#include "pixtrim/report.h"
#include "pixtrim/statistics.h"
#include "pixtrim/usage_log.h"
#include "pixtrim/wildcards.h"

namespace pixtrim {

namespace {

// Threads by default: the cores, but no more than one for each 64K pixels of
// pictures. A small file's few trials take longer to hand round than to run,
// and each thread started costs CPU that its share of them does not repay.
constexpr std::size_t kPixelsPerThread = std::size_t(1) << 16;

int threadsFor(const gif::Stream& s) {
  std::size_t pixels = 0;
  for (const gif::Block& b : s.blocks)
    if (const auto* im = std::get_if<gif::Image>(&b)) pixels += std::size_t(im->width) * im->height;
  return int(std::clamp<std::size_t>(pixels / kPixelsPerThread, 1, 1024));
}

// Ends the job with its one line: the path as the user knows it, then what is wrong.
struct Job {
  const Surroundings& env;

  std::string shown(const std::string& absolute) const { return shownPath(absolute, env.programDir, env.home); }
  [[noreturn]] void fail(Status s, const std::string& path, const std::string& what) const {
    throw Failure(s, fitted("pixtrim: ", shown(path), " " + what));
  }
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// NAME.GIF is kept before it is replaced as NAME.BAK, name.gif as name.bak.
std::string backupPath(const std::string& source) {
  const std::string folder = folderOf(source), name = nameOf(source);
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  const bool upper =
      !ext.empty() && std::none_of(ext.begin(), ext.end(), [](unsigned char c) { return std::islower(c); });
  return folder + "/" + stem + (upper ? ".BAK" : ".bak");
}

// The Shell finds names whatever their case, so any case of the name counts
// as taken: the path of the file that takes it.
std::optional<std::string> takenBy(const std::string& path) {
  const std::string want = lower(nameOf(path));
  DIR* d = ::opendir(folderOf(path).c_str());
  if (!d) return ::access(path.c_str(), F_OK) == 0 ? std::optional(path) : std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = ::readdir(d))
    if (lower(e->d_name) == want) {
      found = folderOf(path) + "/" + e->d_name;
      break;
    }
  ::closedir(d);
  return found;
}

std::span<const std::uint8_t> bytesOf(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

std::string errorText(const std::system_error& e) { return std::strerror(e.code().value()); }

// What the decoder said, after the file's name: "is truncated in image data
// at byte 216", "is damaged: unknown block type 153 at byte 205".
std::string decodeFailure(const gif::DecodeError& e) {
  const std::string what = e.what();
  const auto says = [&](const char* start) { return what.rfind(start, 0) == 0; };
  switch (e.kind) {
    case gif::DecodeError::Kind::NotGif: return says("not a GIF") ? "is " + what : "is not a GIF file";
    case gif::DecodeError::Kind::Truncated:
      return says("truncated") ? "is " + what : "is truncated at byte " + std::to_string(e.offset);
    case gif::DecodeError::Kind::TooLarge: return "is too large: " + what + " (PIXTRIM_MAX_PIXELS)";
    case gif::DecodeError::Kind::Damaged: break;
  }
  return "is damaged: " + what;
}

Status decodeStatus(gif::DecodeError::Kind k) {
  switch (k) {
    case gif::DecodeError::Kind::NotGif: return NotGif;
    case gif::DecodeError::Kind::Truncated: return Truncated;
    case gif::DecodeError::Kind::TooLarge: return CanvasTooLarge;
    case gif::DecodeError::Kind::Damaged: break;
  }
  return Damaged;
}

struct Archive {
  std::string path;  // where the output goes (a link's target)
  bool exists = false, isSource = false;
  bool replacesLink = false;  // the name is a link to nothing
  struct stat st {};
};

// The screen the file declares, read before the decoder is asked, so a few
// bytes that claim a vast canvas are refused with the numbers that matter.
void checkCanvas(const Job& job, const std::string& source, const std::vector<std::uint8_t>& bytes,
                 std::uint64_t maxPixels) {
  if (bytes.size() < 10 || std::memcmp(bytes.data(), "GIF", 3) != 0) return;
  const std::uint64_t w = bytes[6] | bytes[7] << 8, h = bytes[8] | bytes[9] << 8;
  if (w * h > maxPixels)
    job.fail(CanvasTooLarge, source,
             "is " + std::to_string(w) + " x " + std::to_string(h) + ", over " + grouped(maxPixels) +
                 " pixels (PIXTRIM_MAX_PIXELS)");
}

}  // namespace

std::unordered_map<std::string, std::string> namesByLowerCase(const std::string& folder) {
  std::unordered_map<std::string, std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace(lower(e->d_name), e->d_name);
    ::closedir(d);
  }
  return names;
}

std::string archivePath(const std::string& source, const std::string& archive, bool endsInSlash) {
  const std::string name = nameOf(archive);
  if (!endsInSlash && hasWildcards(name)) {
    const std::string folder = folderOf(archive);
    return (folder == "/" ? "" : folder) + "/" + copyName(name, nameOf(source));
  }
  struct stat st {};
  if (endsInSlash || (::stat(archive.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return (archive == "/" ? "" : archive) + "/" + nameOf(source);
  return archive;
}

void compress(const Options& o, const FileJob& f, const Surroundings& env, std::ostream& out, JobTrace& trace) {
  const Job job{env};
  const std::string source = absolutePath(f.source, env.cwd);
  trace.source = source;
  // Known before anything is read, so a refused job is logged with it.
  trace.archive =
      archivePath(source, absolutePath(f.archive, env.cwd), !f.archive.empty() && f.archive.back() == '/');

  // The source.
  struct stat srcStat {};
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readWhole(source, &srcStat);
  } catch (const ReadError& e) {
    switch (e.problem) {
      case ReadError::Problem::Missing: job.fail(SourceMissing, source, "does not exist");
      case ReadError::Problem::Folder: job.fail(SourceIsFolder, source, "is a folder, not a GIF file");
      case ReadError::Problem::NotAFile: job.fail(SourceUnreadable, source, "is not a file");
      case ReadError::Problem::Unreadable:
        job.fail(SourceUnreadable, source, "cannot be read: " + std::string(e.what()));
    }
  }
  trace.before = bytes.size();

  // The archive: a folder receives the source's name, as cp does, and a
  // name with wildcards takes what it lacks from the source's, as COPY does.
  Archive arc;
  arc.path = trace.archive;
  // The Shell finds names whatever their case: an archive asked for as
  // CAT.GIF where cat.gif is, is cat.gif, never a second file beside it.
  if (struct stat own{}; ::lstat(arc.path.c_str(), &own) != 0 && errno == ENOENT) {
    if (f.folderNames) {
      const auto found = f.folderNames->find(lower(nameOf(arc.path)));
      const std::string in = folderOf(arc.path);
      if (found != f.folderNames->end()) arc.path = (in == "/" ? "" : in) + "/" + found->second;
    } else if (const std::optional<std::string> other = takenBy(arc.path)) {
      arc.path = *other;
    }
    trace.archive = arc.path;  // the file as it is named
  }
  {
    const std::string name = nameOf(arc.path);
    if (name.empty() || name == "." || name == "..")
      job.fail(OutputUnwritable, arc.path, "cannot be written: the name is empty");
  }
  if (::stat(arc.path.c_str(), &arc.st) == 0) {
    arc.exists = true;
    if (S_ISDIR(arc.st.st_mode)) job.fail(OutputUnwritable, arc.path, "is a folder");
    if (!S_ISREG(arc.st.st_mode)) job.fail(OutputUnwritable, arc.path, "is not a file that can be replaced");
    arc.isSource = sameFile(arc.st, srcStat);
    std::error_code ec;
    // Writing through a link replaces what it points at, not the link.
    const std::string target = std::filesystem::canonical(arc.path, ec).string();
    if (!ec) arc.path = target;
    if (!arc.isSource && !o.overwrite) job.fail(OutputExists, arc.path, "exists; -o replaces it");
  } else if (errno != ENOENT) {
    job.fail(OutputUnwritable, arc.path, "cannot be written: " + std::string(std::strerror(errno)));
  } else if (struct stat link{}; ::lstat(arc.path.c_str(), &link) == 0) {
    // A link that leads nowhere still holds the name. It is not followed:
    // the archive takes the link's place, where the user asked for it.
    if (!o.overwrite) job.fail(OutputExists, arc.path, "exists (a link that leads nowhere); -o replaces it");
    arc.replacesLink = true;
  }
  const std::string folder = folderOf(arc.path);
  {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      job.fail(OutputUnwritable, arc.path, "cannot be written: its folder does not exist");
  }
  const bool backup = arc.isSource && !o.noBackup;
  const std::string bak = backupPath(source);
  if (backup)
    if (const std::optional<std::string> older = takenBy(bak))
      job.fail(BackupExists, *older, "exists already; -b works without a backup");

  // The GIF.
  checkCanvas(job, source, bytes, o.maxPixels);
  gif::Stream stream;
  try {
    gif::DecodeOptions decoding;
    decoding.maxCanvasPixels = o.maxPixels;
    stream = gif::decode(bytesOf(bytes), decoding);
  } catch (const gif::DecodeError& e) {
    job.fail(decodeStatus(e.kind), source, decodeFailure(e));
  }
  // Read as gifdiff reads it, which is what lossless means here: frames that
  // stick out of the screen are kept whole on a screen grown to hold them,
  // and a frame's missing pixels are index 0. The facts and the picture below
  // show the screen the archive gets.
  gif::growScreen(stream);
  gif::completeShortFrames(stream, o.maxPixels);
  const std::optional<Header> earlier = findHeader(stream);
  if (earlier && !o.acceptHeader)
    job.fail(AlreadyProcessed, source, "was made by pixtrim already; -i takes it again");

  // Nothing has been shown yet: a refused job prints its one line alone.
  std::optional<PendingFile> pending;
  try {
    pending.emplace(folder);
  } catch (const std::system_error& e) {
    job.fail(OutputUnwritable, arc.path, "cannot be written: " + errorText(e));
  }

  trace.endedEarly = stream.endedEarly;
  // Cut before its first whole frame, a source has nothing worth keeping.
  if (stream.endedEarly && std::none_of(stream.blocks.begin(), stream.blocks.end(), [](const gif::Block& b) {
        const auto* im = std::get_if<gif::Image>(&b);
        return im && im->complete();
      }))
    job.fail(Truncated, source, "is truncated before its first whole frame");
  if (!f.quiet)
    out << fitted("pixtrim " + methodTitle(o.method) + ": ",
                  shownJob(source, arc.path, env.programDir, env.home, std::string::npos), "")
        << '\n';
  const std::vector<std::string> facts = describe(stream, bytes.size(), earlier);
  if (f.quiet) {
    // One of many: its line comes when it is done.
  } else if (o.textOnly) {
    // As many of the facts as the line holds, the first ones first.
    std::string line;
    for (const std::string& f : facts) {
      const std::string longer = line.empty() ? f : line + ", " + f;
      if (columns(longer) > std::size_t(kWidth)) break;
      line = longer;
    }
    out << line << '\n';
  } else {
    // The picture takes what the facts leave of the line.
    std::size_t widest = 0;
    for (const std::string& fact : facts) widest = std::max(widest, columns(fact));
    const int room = std::clamp(kWidth - 3 - int(widest), kPictureColumns, 2 * kPictureColumns);
    const Picture pic = picture(stream, room, kPictureRows, env.colours);
    for (const std::string& l : pictureBeside(pic, facts)) out << l << '\n';
  }
  out << std::flush;

  // The optimiser works on the stream without our old mark; a new one is added after.
  if (earlier) removeHeaders(stream);
  if (o.signature89a) stream.version = "89a";
  ProgressLine progress(out, env.interactive && !o.textOnly && !f.quiet);
  gif::OptimiseOptions opt;
  opt.method = o.method;
  opt.threads = int(std::max(1u, f.threads));
  if (!o.threadsGiven) opt.threads = std::min(opt.threads, threadsFor(stream));
  if (!f.quiet) opt.progress = [&](double done) { progress.update(done); };
  Header h;
  h.method = o.method;
  h.sourceSize = bytes.size();
  h.checksum = crc32Of(bytesOf(bytes));
  h.date = env.now.tv_sec;
  WrittenSizes sizes;
  sizes.source = bytes.size();
  sizes.header = headerBytes(h);
  if (!o.noHeader) opt.stricterMarginBytes = headerMargin(o.method, sizes.header);
  gif::Optimised optimised = gif::optimiseWithSizes(stream, opt);
  std::vector<std::uint8_t> result = std::move(optimised.bytes);
  sizes.stricter = optimised.stricterBytes;
  if (!o.textOnly && !f.quiet) progress.finish();

  // Never larger: the header goes only where the file stays smaller than the
  // source and no larger than a stricter method would write it.
  bool headerAdded = false, keptSource = false, headerDropped = false, headerOverStricter = false;
  if (!o.noHeader) {
    if (headerFits(o.method, result.size(), sizes)) {
      result = withHeader(std::move(result), h);
      headerAdded = true;
    } else {
      headerDropped = result.size() < bytes.size();
      headerOverStricter = result.size() + sizes.header < bytes.size();
    }
  }
  if (result.size() >= bytes.size()) {
    result = bytes;
    keptSource = true;
    // The newer signature costs nothing: every GIF87a stream is a valid GIF89a one.
    if (o.signature89a && result.size() >= 6) std::memcpy(&result[3], "89a", 3);
  }

  // Out of sight until complete, then named in one step.
  try {
    pending->write(bytesOf(result));
    const mode_t mode = arc.exists ? arc.st.st_mode : (srcStat.st_mode & 0777 & ~env.umask);
    pending->setMode(mode);
    struct timespec omit {};
    omit.tv_nsec = UTIME_OMIT;
    pending->setTimes(omit, o.currentTime ? env.now : srcStat.st_mtim);
  } catch (const std::system_error& e) {
    job.fail(OutputUnwritable, arc.path, "cannot be written: " + errorText(e));
  }
  bool madeBackup = false;
  if (backup) {
    // Through a link the picture it leads to is replaced: the backup is
    // that picture, never a second link that would then show the new bytes.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, bak.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      madeBackup = true;
    } else if (errno == EEXIST) {
      job.fail(BackupExists, bak, "exists already; -b works without a backup");
    } else {
      // Where the file system has no hard links, the source is copied.
      try {
        PendingFile copy(folderOf(bak));
        copy.write(bytesOf(bytes));
        copy.setMode(srcStat.st_mode);
        copy.setTimes(srcStat.st_atim, srcStat.st_mtim);
        copy.commit(bak, false);
        madeBackup = true;
      } catch (const std::system_error& e) {
        if (e.code().value() == EEXIST) job.fail(BackupExists, bak, "exists already; -b works without a backup");
        job.fail(OutputUnwritable, bak, "cannot be written: " + errorText(e));
      }
    }
  }
  try {
    pending->commit(arc.path, arc.exists || arc.replacesLink);
    syncFolder(folder);
  } catch (const std::system_error& e) {
    if (madeBackup) ::unlink(bak.c_str());
    if (e.code().value() == EEXIST) job.fail(OutputExists, arc.path, "appeared meanwhile; -o replaces it");
    job.fail(OutputUnwritable, arc.path, "cannot be written: " + errorText(e));
  }

  // What was done: the caller prints it in at most two lines.
  const std::string arcShown = shownPath(arc.path, env.programDir, env.home);
  if (keptSource)
    trace.summary = fitted("No smaller encoding found: ", arcShown,
                           " holds the source's " + grouped(bytes.size()) + " bytes" +
                               (o.signature89a && std::memcmp(&bytes[3], "89a", 3) != 0 ? ", now GIF89a." : "."));
  else
    trace.summary = fitted(grouped(bytes.size()) + " -> " + grouped(result.size()) + " bytes, " +
                               savingText(bytes.size(), result.size()) + " saved: ",
                           arcShown, "");
  if (headerAdded) trace.notes.push_back("pixtrim header added");
  if (headerDropped)
    trace.notes.push_back(headerOverStricter ? "no pixtrim header: a stricter method would then write less"
                                             : "no pixtrim header: it would have made the file larger");
  if (madeBackup) trace.notes.push_back("original kept as " + printable(nameOf(bak)));
  trace.after = result.size();
  trace.keptSource = keptSource;
}

}  // namespace pixtrim
