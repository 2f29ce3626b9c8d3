// Wiring only: settings, the console chosen, DOS, the command processor, the
// platform services and the Shell.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/shell.h"
#include "platform/console/console.h"
#include "platform/dos/command/command_processor.h"
#include "platform/dos/dos.h"
#include "platform/presenters/headless.h"
#include "platform/presenters/key_script.h"
#include "platform/presenters/terminal.h"
#include "platform/presenters/window.h"
#include "platform/record/recording_presenter.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "program_arguments.h"

using namespace pix;

namespace {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::unique_ptr<Presenter> choosePresenter(const Settings& s, Dos*& dosSlot) {
  std::string why;
  switch (s.console) {
    case ConsoleKind::Headless: {
      std::string text;
      try {
        if (!s.keysFile.empty()) text = readKeyScript(s.keysFile);
        if (!s.snapDir.empty()) checkSnapshotFolder(s.snapDir);
      } catch (const std::invalid_argument& e) {
        throw Fatal(e.what());
      }
      std::vector<ScriptItem> items;
      try {
        items = parseKeyScript(text);
      } catch (const std::invalid_argument& e) {
        throw Fatal("PIXSHELL_KEYS: " + std::string(e.what()));
      }
      ScriptActions actions;
      actions.eject = [&dosSlot](char d) {
        if (dosSlot) dosSlot->eject(d);
      };
      actions.insert = [&dosSlot](char d) {
        if (dosSlot) dosSlot->insert(d);
      };
      actions.printer = [&dosSlot](Printer::Fault f) {
        if (dosSlot) dosSlot->printer().setFault(f);
      };
      return std::make_unique<HeadlessPresenter>(std::move(items), s.snapDir, std::move(actions));
    }
    case ConsoleKind::Window:
      if (auto p = loadWindowPresenter(&why)) return p;
      throw Fatal("cannot open a window: " + why);
    case ConsoleKind::Terminal:
      if (auto p = openTerminalPresenter(&why)) return p;
      throw Fatal("cannot use the terminal: " + why);
    case ConsoleKind::Automatic: {
      std::string whyWindow, whyTerminal;
      if (auto p = loadWindowPresenter(&whyWindow)) return p;
      // A display was named but could not be used: say so once, before the
      // terminal's screen takes over.
      if ((std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) && isatty(STDIN_FILENO) &&
          isatty(STDOUT_FILENO))
        std::fprintf(stderr, "pixshell: %s; using the terminal\n", whyWindow.c_str());
      if (auto p = openTerminalPresenter(&whyTerminal)) return p;
      throw Fatal("no window: " + whyWindow + "; no terminal: " + whyTerminal +
                  "; set PIXSHELL_CONSOLE=headless to run without either");
    }
  }
  throw Fatal("no console");
}

// The printer waits for a slow device through the console, so that keys
// stay live and Esc can stop the wait.
class ConsoleDeviceWait : public DeviceWait {
 public:
  explicit ConsoleDeviceWait(Console& console) : console_(console) {}
  Outcome wait(int fd, short events, double seconds) override {
    switch (console_.waitDevice(fd, events, seconds)) {
      case Console::DeviceWake::Ready: return Outcome::Ready;
      case Console::DeviceWake::TimedOut: return Outcome::TimedOut;
      case Console::DeviceWake::Stopped: break;
    }
    return Outcome::Cancelled;
  }

 private:
  Console& console_;
};

// The folder of the running program, links resolved ("" when unknown).
std::string programFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, std::size_t(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string currentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = answerArguments(argc, argv, stdout, stderr)) return *answered;
  Settings settings;
  try {
    // Started in its own folder, the Shell finds the compressor where it is,
    // on drive C, as any other folder's.
    const std::string own = programFolder();
    settings = Settings::fromEnvironment(own == currentDirectory() ? std::string() : own);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "pixshell: %s\n", e.what());
    return 2;
  }
  if (!Trace::instance().open(settings.traceFile)) {
    std::fprintf(stderr, "pixshell: PIXSHELL_TRACE: cannot write %s: %s\n", settings.traceFile.c_str(),
                 std::strerror(errno));
    return 2;
  }
  // The recording files are made before any screen shows, and only when
  // they do not exist yet.
  std::unique_ptr<KeyRecorder> keyRecorder;
  std::unique_ptr<CastRecorder> castRecorder;
  std::vector<std::string> made;
  auto unmake = [&made] {
    for (const std::string& f : made) ::unlink(f.c_str());
  };
  try {
    if (!settings.recordFile.empty()) {
      UniqueFd fd = createRecordFile("PIXSHELL_RECORD", settings.recordFile);
      made.push_back(settings.recordFile);
      keyRecorder = std::make_unique<KeyRecorder>(std::move(fd), settings.recordFile);
    }
    if (!settings.castFile.empty()) {
      UniqueFd fd = createRecordFile("PIXSHELL_CAST", settings.castFile);
      made.push_back(settings.castFile);
      castRecorder = std::make_unique<CastRecorder>(std::move(fd), settings.castFile);
    }
  } catch (const std::exception& e) {
    unmake();
    std::fprintf(stderr, "pixshell: %s\n", e.what());
    return 2;
  }
  Dos* dosSlot = nullptr;
  std::unique_ptr<Presenter> presenter;
  try {
    presenter = choosePresenter(settings, dosSlot);
  } catch (const Fatal& e) {
    unmake();
    std::fprintf(stderr, "pixshell: %s\n", e.what());
    return 2;
  }
  RecordingPresenter* recording = nullptr;
  if (keyRecorder || castRecorder) {
    auto r = std::make_unique<RecordingPresenter>(std::move(presenter), std::move(keyRecorder),
                                                  std::move(castRecorder));
    recording = r.get();
    presenter = std::move(r);
  }
  Presenter* clock = presenter.get();
  Trace::instance().setClock([clock] { return clock->now(); });

  EgaModel model;
  Console console(model, *presenter);
  ConsoleDeviceWait deviceWait(console);
  Dos dos(settings.drives, currentDirectory(), settings.printer);
  dos.printer().setWait(&deviceWait);
  dosSlot = &dos;
  CommandProcessor processor(console, dos, settings.comspec);
  processor.environment()["PATH"] = settings.dosPath;
  Services sys(console, dos, processor);
  int status = 0;
  std::string report;
  try {
    Shell shell(sys, settings.compressorDrive ? std::string(1, settings.compressorDrive) : std::string());
    shell.run();
  } catch (const ProgramEnd& e) {
    status = e.status;
  } catch (const ScriptEnded&) {
    status = 3;
    trace("Exit", "3");
  } catch (const CloseRequested& c) {
    dos.closeAll();
    status = c.status;
    trace("Exit", std::to_string(status));
  } catch (const RuntimeError& e) {
    // No trap armed, or a failure inside the trap: the standard report.
    dos.closeAll();
    report = "pixshell: run-time error " + std::to_string(e.number()) + ": " + errorText(e.number());
    console.SetScreenMode(ScreenMode::Text);
    console.PutLine(report);
    console.present();
    status = 255;
    trace("Exit", "255");
  } catch (const std::runtime_error& e) {
    // The console itself failed (a snapshot that cannot be written, say).
    dos.closeAll();
    report = std::string("pixshell: ") + e.what();
    status = 2;
    trace("Exit", "2");
  }
  dos.closeAll();  // a print job still open ends while the console is there
  dos.printer().setWait(nullptr);
  dosSlot = nullptr;
  std::vector<std::string> problems;
  if (recording) {
    recording->close();
    problems = recording->problems();
  }
  presenter.reset();  // gives the terminal back before the report goes to it
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  for (const std::string& p : problems) std::fprintf(stderr, "pixshell: %s\n", p.c_str());
  Trace::instance().close();
  return status;
}
