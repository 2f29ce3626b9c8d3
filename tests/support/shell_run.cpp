// Running the Shell headless in a temporary folder with a key script, and reading its
// snapshots and trace.
#include "support/shell_run.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs the program in a child process and turns what it leaves into values a test can compare.
// runShell() writes the key script, builds the environment, forks, waits up to the time limit,
// then reads the trace and error output before its working folder is removed. Snapshots live in a
// separate folder that the returned ShellRun keeps alive, so snap() can decode them later through
// readSnapshot().
extern char** environ;

namespace pix::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/pixshell-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Errors go into ec because an exception must not leave a destructor.
  std::error_code ec;
  // Restore permissions a test may have taken away, so removal works.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::mkdir(const std::string& rel) const {
  const std::string p = path_ + "/" + rel;
  fs::create_directories(p);
  return p;
}

std::string TempDir::write(const std::string& rel, const std::string& content, bool executable) const {
  const fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  {
    // The inner scope closes the file before the function returns, so the content is written out
    // and a script can be executed; a file still open for writing may be refused.
    std::ofstream out(p, std::ios::binary);
    out << content;
  }
  // Replaces the mode with 0750 rather than adding to it.
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return p.string();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// For blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The script empties the record before appending, so it holds the arguments of the latest run. The
// record path stands between single quotes in the script and must not contain one itself.
std::string writeFixtureCompressor(const TempDir& dir, const std::string& rel, const std::string& record) {
  return dir.write(rel,
                   "#!/bin/sh\n"
                   ": > '" +
                       record +
                       "'\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                       record +
                       "'; done\n"
                       "echo \"FIXTURE RAN WITH $# ARGUMENTS\"\n",
                   true);
}

std::string Snapshot::text(int row, int column, int count) const {
  // at() throws when the snapshot has no such row, whereas a column past the end of the line gives
  // an empty text.
  const std::string& line = lines.at(row - 1);
  // Walk UTF-8 code points to the cell.
  std::size_t i = 0;
  int cell = 1;
  auto next = [&](std::size_t at) {
    unsigned char c = line[at];
    // The lead byte tells the length of the character: 0xE2, for example, starts one of three
    // bytes, which still counts as one cell.
    return at + (c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4);
  };
  while (cell < column && i < line.size()) {
    i = next(i);
    ++cell;
  }
  std::size_t j = i;
  for (int k = 0; k < count && j < line.size(); ++k) j = next(j);
  return line.substr(i, j - i);
}

Snapshot readSnapshot(const std::string& dir, const std::string& name) {
  Snapshot s;
  std::ifstream txt(dir + "/" + name + ".txt");
  std::string l;
  while (std::getline(txt, l)) s.lines.push_back(l);
  const std::string png = dir + "/" + name + ".png";
  std::FILE* f = std::fopen(png.c_str(), "rb");
  // A missing picture leaves pixels empty, so ok() is false.
  if (!f) return s;
  png_structp rd = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(rd);
  // libpng reports a decoding error by jumping back to this point. The pixels are cleared so that
  // ok() fails, while the text lines are kept.
  if (setjmp(png_jmpbuf(rd))) {
    png_destroy_read_struct(&rd, &info, nullptr);
    std::fclose(f);
    s.pixels.clear();
    return s;
  }
  png_init_io(rd, f);
  png_read_png(rd, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, nullptr);
  const int w = int(png_get_image_width(rd, info)), h = int(png_get_image_height(rd, info));
  const int channels = png_get_channels(rd, info);
  png_bytepp rows = png_get_rows(rd, info);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Stepping by the channel count skips an alpha byte where there is one. Pixels are stored
      // row by row, as Snapshot::at() expects.
      png_bytep p = rows[y] + x * channels;
      s.pixels.push_back(Rgb{p[0], p[1], p[2]});
    }
  png_destroy_read_struct(&rd, &info, nullptr);
  std::fclose(f);
  return s;
}

Snapshot ShellRun::snap(const std::string& name) const { return readSnapshot(snapDir, name); }

int ShellRun::find(const std::string& line, int from) const {
  for (int i = from; i < int(trace.size()); ++i)
    if (trace[i] == line) return i;
  return -1;
}

std::vector<std::string> ShellRun::starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : trace)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

namespace {}  // namespace

ShellOptions sessionOptions(const std::string& script, const std::string& cwd, const std::string& drives) {
  ShellOptions o;
  o.script = script;
  o.cwd = cwd;
  o.env["PIXSHELL_DRIVES"] = drives;
  return o;
}

ShellRun runShell(const ShellOptions& options) {
  static int counter = 0;
  TempDir work;  // script, trace, stderr
  ShellRun run;
  // Held apart from work, which is deleted on return, and shared so that copies of the run can
  // still read the snapshots.
  run.snapHolder = std::make_shared<TempDir>();
  run.snapDir = run.snapHolder->path();
  const std::string keys = work.write("keys" + std::to_string(++counter), options.script);
  const std::string traceFile = work.path() + "/trace";
  const std::string errFile = work.path() + "/stderr";

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string k = kv.substr(0, eq);
    // COMSPEC and DISPLAY are dropped as well, so the host's values do not reach the program
    // unless the options set them.
    if (k.rfind("PIXSHELL_", 0) == 0 || k == "COMSPEC" || k == "DISPLAY") continue;
    env[k] = kv.substr(eq + 1);
  }
  env["PIXSHELL_CONSOLE"] = "headless";
  env["PIXSHELL_KEYS"] = keys;
  env["PIXSHELL_SNAPDIR"] = run.snapDir;
  env["PIXSHELL_TRACE"] = traceFile;
  env["PIXSHELL_LPT1"] = work.path() + "/lpt1";
  // Applied last, so a test can override the settings above. If it redirects the trace or the
  // snapshots, the run still looks in the default places and finds none.
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  TempDir defaultCwd;
  const std::string cwd = options.cwd.empty() ? defaultCwd.path() : options.cwd;
  const std::string program = options.program.empty() ? std::string(PIXSHELL_BINARY) : options.program;
  // The argument and environment strings are built before the fork, leaving the child little to do
  // before execve.
  const pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    // Standard output joins standard error, so stderrText holds both.
    dup2(err, 1);
    // Status 120 means the working directory could not be entered, and 121 below that the program
    // could not be started.
    if (chdir(cwd.c_str()) != 0) _exit(120);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(121);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
  for (;;) {
    // Polls instead of blocking, so that the time limit can be enforced.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child so that it does not remain as a zombie.
      waitpid(pid, &status, 0);
      run.status = -2;  // hung
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A hung run keeps -2 rather than showing the signal that killed it.
  if (run.status != -2) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream tr(readFile(traceFile));
  std::string line;
  while (std::getline(tr, line)) {
    run.timedTrace.push_back(line);
    // Cuts the time stamp at the first space: "1.5 Run C:" becomes "Run C:". Both lists get one
    // entry a line, so an index found in trace also fits timedTrace.
    auto sp = line.find(' ');
    run.trace.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
  }
  run.stderrText = readFile(errFile);
  return run;
}

}  // namespace pix::test
