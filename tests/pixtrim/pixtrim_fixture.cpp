// A temporary folder with GIFs, and the compressor run in it as a real process.
#include "pixtrim/pixtrim_fixture.h"

#include "pixtrim/header.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pixtrim::test {

namespace fs = std::filesystem;

// Gives a test a throwaway folder, puts a copy of the program in it, runs that copy as a child
// process and hands back its exit status and captured text. A test makes a Folder first, then a
// Program on it, then writes GIFs and calls run(); the folder must outlive the last run because
// Program stores paths, not the folder. The GIFs start as gif::Stream values from still() or
// animation() and become bytes through the codec or through uncompressed(). The readers at the end
// decode or stat the results so that tests can compare them.
Folder::Folder() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/pixtrim-test-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

// Owner rights are added first because remove_all cannot empty a directory that a test has made
// read-only. Errors go to ec, since a destructor must not throw.
Folder::~Folder() {
  std::error_code ec;
  // A directory is visited before the iterator descends into it, so its rights are restored in
  // time for the next step. Symlinks are skipped because changing permissions follows the link and
  // could alter a file outside the folder.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// Creates the parent folders as needed and returns the full path, ready to be passed as an
// argument. rel must be relative: joining an absolute path would discard the folder.
std::string Folder::write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
  const fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return p.string();
}

// The characters go out unchanged, with no line end added, so a test can write CR LF or Ctrl-Z
// exactly.
std::string Folder::write(const std::string& rel, const std::string& text) const {
  return write(rel, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Keys are relative to the folder, and directories get no entry. The program's copy and its log
// are in the map too, so a test that compares two snapshots around a run has to drop the log
// first.
std::map<std::string, std::vector<std::uint8_t>> Folder::contents() const {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(path_))
    if (e.is_regular_file()) files[fs::relative(e.path(), path_).string()] = readBytes(e.path().string());
  return files;
}

// Splits at LF. A last line without one still counts, and empty output gives no lines.
std::vector<std::string> Result::outLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// copy_file carries the permission bits over, which keeps the copy executable.
Program::Program(const Folder& where) : dir_(where.path()), exe_(where.path() + "/pixtrim.exe") {
  fs::copy_file(PIXTRIM_BINARY, exe_, fs::copy_options::overwrite_existing);
}

// Blocks until the child has ended. Two runs in one folder must not overlap, because they would
// share the same capture files.
Result Program::run(const std::vector<std::string>& args, const RunOptions& options) const {
  // The capture files sit beside the folder, not in it, so contents() does not see them:
  // /tmp/pixtrim-test-abc123 gives /tmp/pixtrim-test-abc123.out and the same name with .out.err.
  const std::string outFile = dir_ + "/../" + fs::path(dir_).filename().string() + ".out";
  const std::string errFile = outFile + ".err";
  // The child gets this list in place of the tester's own environment, so local settings do not
  // change results. The sanitizer options are passed on if set.
  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "HOME=/nonexistent-home", "TERM=dumb"};
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) envStrings.push_back(std::string(keep) + "=" + v);
  for (const auto& [k, v] : options.env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, argv{const_cast<char*>(exe_.c_str())};
  // Pointers are taken only once envStrings is complete; a later push_back could move the strings
  // and leave them dangling.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // execve wants mutable char pointers and args is const, so the pointers go into this copy, which
  // must live until the exec.
  std::vector<std::string> argCopy = args;
  for (auto& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = options.cwd.empty() ? dir_ : options.cwd;

  // The strings and pointer arrays are built before the fork, which leaves the child with little
  // more than system calls before it becomes the program.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
    // The limit survives exec and covers captured output too, as that goes to regular files. An
    // ignored signal would also survive, so SIGXFSZ is set back to its default afterwards,
    // whatever the test runner had chosen.
    if (options.fileSizeLimit) {
      const rlimit lim{*options.fileSizeLimit, *options.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ::signal(SIGXFSZ, SIG_DFL);
    // Status 120 means the working folder could not be entered, 121 that the exec failed. _exit
    // keeps the forked copy of the test from running exit handlers or flushing buffers it
    // inherited.
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    ::execve(exe_.c_str(), argv.data(), envp.data());
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  // Same convention as a shell: a child killed by signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readText(outFile);
  r.err = readText(errFile);
  ::unlink(outFile.c_str());
  ::unlink(errFile.c_str());
  return r;
}

std::string Program::log() const { return readText(logPath()); }

// Stricter than outLines(): text after the last CR LF throws, so reading the log also checks its
// line ends. An absent or empty log gives no lines.
std::vector<std::string> Program::logLines() const {
  std::vector<std::string> lines;
  const std::string text = log();
  std::size_t at = 0;
  while (at < text.size()) {
    // For "a\r\nb\r\n" the ends are found at 1 and 4, and at moves 0, 3, 6, which is the size and
    // stops the loop.
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) throw std::runtime_error("log line without CR LF");
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Opening at the end makes tellg the file size. A file that cannot be opened gives an empty
// vector, the same as an empty file.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(std::size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

std::string readText(const std::string& path) {
  const auto b = readBytes(path);
  return std::string(b.begin(), b.end());
}

// colours must be from 2 to 256: the ramp divides by colours - 1, and pixels are 8-bit indices.
// Red rises with the index, so no two entries are equal; of 64 colours, entry 0 is (0, 255, 0) and
// entry 63 is (255, 0, 27).
gif::Stream still(int width, int height, const std::string& version, int colours) {
  gif::Stream s;
  s.version = version;
  s.width = std::uint16_t(width), s.height = std::uint16_t(height);
  gif::ColourTable t;
  for (int i = 0; i < colours; ++i)
    t.colours.push_back({std::uint8_t(i * 255 / (colours - 1)), std::uint8_t(255 - i * 255 / (colours - 1)),
                         std::uint8_t((i * 37) % 256)});
  s.global = t;
  gif::Image im;
  im.width = s.width, im.height = s.height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // v stays within 0 and 1, and min() catches v = 1, which would index one past the table. The
      // top left pixel has v = 0.75, index 48 of 64.
      const double v = 0.5 + 0.25 * std::sin(x * 0.21) + 0.25 * std::cos(y * 0.17 + x * 0.05);
      im.pixels.push_back(std::uint8_t(std::min(colours - 1, int(v * colours))));
    }
  s.blocks.push_back(im);
  return s;
}

// size must be at least 12, because the moving square covers rows 4 to 11.
gif::Stream animation(int frames, int size) {
  gif::Stream s = still(size, size, "89a", 16);
  gif::Extension loop;
  loop.label = 0xFF;
  const std::string id = "NETSCAPE2.0";
  loop.blocks.emplace_back(id.begin(), id.end());
  // Sub-block of the looping extension: the id 1, then the repeat count with its low byte first,
  // here 3.
  loop.blocks.push_back({1, 3, 0});
  s.blocks.insert(s.blocks.begin(), loop);
  // The still picture is taken out again after the loop extension went in front, so the stream
  // ends up as the extension followed by the frames.
  gif::Image first = std::get<gif::Image>(s.blocks.back());
  s.blocks.pop_back();
  for (int f = 0; f < frames; ++f) {
    // Each frame is a full copy of the background plus the square, which moves 3 pixels a frame:
    // columns 0 to 7, then 3 to 10, wrapping at the right edge.
    gif::Image im = first;
    im.control = gif::GraphicControl{};
    // Delays are 5, 6, 7 and so on, so a dropped or swapped frame shows up in the list of delays.
    im.control->delay = std::uint16_t(5 + f);
    // Even frames clear to the background (2), odd ones are left in place (1).
    im.control->disposal = std::uint8_t(f % 2 ? 1 : 2);
    // A square moves across a still background.
    for (int y = 4; y < 12; ++y)
      for (int x = 0; x < 8; ++x) im.pixels[std::size_t(y) * size + (x + f * 3) % size] = 15;
    s.blocks.push_back(im);
  }
  return s;
}

std::string writeGif(const Folder& f, const std::string& rel, const gif::Stream& s) {
  return f.write(rel, gif::encode(s));
}

namespace {

// Cuts data into GIF sub-blocks, each led by its length, and ends with a zero length: 300 bytes
// become blocks of 255 and 45. Empty data gives just the zero.
void putBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
  }
  out.push_back(0);
}

// Low byte first, as GIF stores numbers: 300 becomes 0x2C 0x01. v must fit in 16 bits.
void le16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t(v >> 8));
}

}  // namespace

// Needs a global table of at most 256 colours, and pixels that index into it.
std::vector<std::uint8_t> uncompressed(const gif::Stream& s) {
  std::vector<std::uint8_t> out(s.version == "87a" ? std::vector<std::uint8_t>{'G', 'I', 'F', '8', '7', 'a'}
                                                   : std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'});
  le16(out, s.width);
  le16(out, s.height);
  // Smallest power of two that holds the table: 32 colours need 5 bits, 33 need 6.
  int bits = 1;
  while ((1u << bits) < s.global->colours.size()) ++bits;
  // The low three bits hold bits - 1, from which a reader works out the table length; 64 colours
  // give 0xF5.
  out.push_back(std::uint8_t(0xF0 | (bits - 1)));
  out.push_back(s.background);
  out.push_back(s.aspect);
  // Unused entries are filled up to the power of two, or a reader would take the following blocks
  // for colours.
  for (std::size_t i = 0; i < (1u << bits); ++i) {
    const gif::Rgb c = i < s.global->colours.size() ? s.global->colours[i] : gif::Rgb{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  for (const gif::Block& b : s.blocks) {
    if (const auto* e = std::get_if<gif::Extension>(&b)) {
      out.insert(out.end(), {0x21, e->label});
      for (const auto& sub : e->blocks) {
        out.push_back(std::uint8_t(sub.size()));
        out.insert(out.end(), sub.begin(), sub.end());
      }
      out.push_back(0);
      continue;
    }
    const gif::Image& im = std::get<gif::Image>(b);
    if (im.control) {
      const auto& c = *im.control;
      // Four bytes follow the length: flags, two for the delay and the transparent index. Disposal
      // 2 without transparency gives flags of 8.
      out.insert(out.end(), {0x21, 0xF9, 4, std::uint8_t((c.disposal << 2) | (c.transparent ? 1 : 0))});
      le16(out, c.delay);
      out.insert(out.end(), {c.transparent.value_or(0), 0});
    }
    out.push_back(0x2C);
    le16(out, im.left), le16(out, im.top), le16(out, im.width), le16(out, im.height);
    // Zero flags: no local table and no interlacing, so rows follow in order.
    out.push_back(0);
    // GIF does not allow an LZW code size below 2, even for two colours.
    const int minCode = std::max(2, bits);
    out.push_back(std::uint8_t(minCode));
    // With 64 colours minCode is 6, the clear code 64, the end code 65 and codes are 7 bits wide.
    const unsigned clear = 1u << minCode, width = unsigned(minCode + 1);
    std::vector<std::uint8_t> data;
    std::uint32_t acc = 0;
    int have = 0;
    // Packs codes from the lowest bit up. At most 7 bits wait in acc and a code has at most 9, so
    // 32 bits are ample.
    const auto put = [&](unsigned code) {
      acc |= code << have;
      have += int(width);
      while (have >= 8) data.push_back(std::uint8_t(acc & 0xFF)), acc >>= 8, have -= 8;
    };
    // The decoder adds a table entry after each code but the first after a
    // clear; the width grows once the table reaches 2^width.
    const unsigned perRun = clear - 2;
    put(clear);
    unsigned run = 0;
    for (std::uint8_t p : im.pixels) {
      // Tested before a pixel is written, so a clear code goes out only if another pixel follows.
      if (run == perRun) put(clear), run = 0;
      put(p);
      ++run;
    }
    put(clear + 1);
    // Bits left over go out in a last byte, padded with zeros.
    if (have > 0) data.push_back(std::uint8_t(acc & 0xFF));
    putBlocks(out, data);
  }
  out.push_back(0x3B);
  return out;
}

// Any failure of the command, gifdiff not being installed included, reads as "different". The
// paths stand in single quotes, so spaces are fine but a single quote is not.
bool sameFrames(const std::string& a, const std::string& b) {
  const std::string cmd = "gifdiff -q '" + a + "' '" + b + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

int headerCount(const std::vector<std::uint8_t>& bytes) {
  int n = 0;
  for (const gif::Block& b : gif::decode(bytes).blocks)
    if (const auto* e = std::get_if<gif::Extension>(&b)) n += readHeader(*e).has_value();
  return n;
}

bool carriesHeader(const std::vector<std::uint8_t>& bytes) { return headerCount(bytes) > 0; }

struct timespec modified(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The whole timespec is returned; tests compare its seconds.
  return st.st_mtim;
}

}  // namespace pixtrim::test
