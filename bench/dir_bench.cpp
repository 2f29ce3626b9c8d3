// DIR /W /O:E of a folder of 100 000 files through the command processor on
// the emulated text screen, against `ls -x` of the same folder. The listing
// should take at most twice as long as ls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"

extern char** environ;

namespace {

constexpr int kFiles = 100000;

class QuietPresenter : public pix::Presenter {
 public:
  double now() override { return 0; }
  void present(pix::EgaModel&) override {}
  std::optional<pix::Key> nextKey(pix::EgaModel&, double, bool) override { return pix::Key{' ', 0x39}; }
  WakeResult waitFdOrKey(pix::EgaModel&, int, double) override { return {Wake::Fd, {}}; }
  void tone(double, int, double) override {}
  void beep(double) override {}
};

// Made once for every benchmark of the run and removed at its end.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    char tmpl[] = "/tmp/pixdir-bench-XXXXXX";
    path = ::mkdtemp(tmpl);
    const char* exts[] = {"gif", "txt", "dat", "c", "jpeg", ""};
    for (int i = 0; i < kFiles; ++i) {
      std::string name = path + "/file" + std::to_string(i * 7919 % kFiles);
      if (*exts[i % 6]) name += std::string(".") + exts[i % 6];
      ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
  }
  ~BenchFolder() { std::filesystem::remove_all(path); }
};

const std::string& folder() {
  static const BenchFolder f;
  return f.path;
}

void DirWideByExtension(benchmark::State& state) {
  pix::DriveMap map;
  map.folder[2] = folder();
  pix::Dos dos(map, folder(), pix::PrinterSettings{""});
  pix::EgaModel model;
  QuietPresenter presenter;
  pix::Console console(model, presenter);
  pix::CommandProcessor processor(console, dos, "");
  for (auto _ : state) processor.execute("dir /w /o:e");
}
BENCHMARK(DirWideByExtension)->Unit(benchmark::kMillisecond);

void LsX(benchmark::State& state) {
  const std::string dir = folder();
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"ls", "-x", dir.c_str(), nullptr};
    pid_t pid;
    ::posix_spawnp(&pid, "ls", &actions, nullptr, const_cast<char* const*>(argv), environ);
    int status;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
  }
}
BENCHMARK(LsX)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
