#include "platform/startup/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console/console_terminal.h"
#include "platform/console/local_console.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_speaker.h"
#include "platform/console/text_screen.h"
#include "platform/console/video_service.h"
#include "platform/dos/dos.h"
#include "platform/dos/layout_check.h"
#include "platform/dos/program_rules.h"
#include "platform/exit_chain.h"
#include "platform/fossil/descriptors.h"
#include "platform/fossil/fossil_driver.h"
#include "platform/machine.h"
#include "platform/monitor/monitor_server.h"
#include "platform/multitasker/host_services.h"
#include "platform/os/landlock.h"
#include "platform/process_state.h"
#include "platform/system_log.h"

namespace platform {

namespace {

constexpr std::uint8_t kLightRed = 0x0C;
constexpr int kSetUpErrorExitCode = 1;

// The pieces of the real machine, alive for the whole run.
struct RealMachine {
  TextScreen screen;
  SystemClock clock;
  console::TerminalSpeaker speaker;
  std::optional<console::ConsoleTerminal> console;
  std::optional<console::TerminalKeyboard> keyboard;
};

// The real machine, held in the process state and made on first use.
RealMachine& TheRealMachine() {
  std::shared_ptr<void>& piece = State().real_machine;
  if (!piece) piece = std::make_shared<RealMachine>();
  return *static_cast<RealMachine*>(piece.get());
}

// A setting the environment holds, empty when unset.
std::string Setting(const char* name) { return GetEnv(name); }

// A bad setting: the message on the local screen (drawn, since nothing has decided
// yet) and on standard error, then the end with exit code 1. Nothing has opened
// toward the caller at this point.
[[noreturn]] void SetUpError(const std::string& message) {
  TextScreen& screen = Screen();
  screen.SetTextAttr(kLightRed);
  screen.WriteLine(message);
  console::Notice(message);
  Halt(kSetUpErrorExitCode);
}

// The running program's path, from /proc/self/exe, else argv[0].
std::string ProgramPath(const char* argv0) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
}

// The directory that holds the running program.
std::string ProgramDirectory(const char* argv0) {
  const std::string program = ProgramPath(argv0);
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash == 0 ? 1 : slash);
}

// COMSPEC, when unset, names the command interpreter installed next to the program.
void DefaultComspec(const char* argv0) {
  if (FindEnv("COMSPEC")) return;
  const std::string dir = ProgramDirectory(argv0);
  if (dir.empty()) return;
  SetEnv("COMSPEC", dir == "/" ? "/vcmd" : dir + "/vcmd");
}

// The console: its terminal chosen by VORLASK_CONSOLE, raw mode, the keyboard, and
// the restoring of the terminal at every end.
void StartConsole(RealMachine& real) {
  console::ConsoleDevice device;
  std::string error;
  const bool chosen = console::ChooseConsoleDevice(Setting("VORLASK_CONSOLE"), device, error);
  real.console.emplace(real.screen, real.clock, device, STDERR_FILENO);
  console::InstallConsole(&*real.console);
  real.keyboard.emplace(*real.console, real.clock);
  GetMachine().keyboard = &*real.keyboard;
  if (!chosen) SetUpError(error);
  real.console->Start();
  AddPlatformCleanup([] { TheRealMachine().console->Finish(); });
  std::atexit([] { TheRealMachine().console->Finish(); });
}

}  // namespace

void StartUp(int argc, char** argv) {
  fossil::NoteInheritedDescriptors();  // before the door opens a descriptor of its own
  RealMachine& real = TheRealMachine();
  Machine& m = GetMachine();
  m.screen = &real.screen;
  m.clock = &real.clock;
  m.speaker = &real.speaker;
  m.params.clear();
  for (int i = 1; i < argc; ++i) m.params.emplace_back(argv[i]);
  real.screen.on_bell = [] { Beeper().Beep(); };
  InstallEndSignals();
  std::string log_error;
  const bool logging = StartSystemLog(Setting("VORLASK_LOG"), log_error);
  StartConsole(real);
  if (!logging) SetUpError(log_error);
  console::InstallVideoService();

  std::string error;
  if (!dos::InitDrives(Setting("VORLASK_DRIVES"), error, true)) SetUpError(error);
  if (!fossil::InstallDriver(Setting("VORLASK_PORTS"), error)) SetUpError(error);
  multitasker::InstallHostServices();
  // The socket opens once the door kit knows the node; the program rules tell it
  // whether programs could read its key.
  monitor::AllowServing(&JailReadablePathHolding);
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  DefaultComspec(argv0);
  CheckOutsideDrives("the door's binary", ProgramPath(argv0));
  CheckInterpreter();
  if (!SetUpProgramRules(Setting("VORLASK_EX"), Setting("VORLASK_JAIL"), ProgramDirectory(argv0), os::LandlockAbi(),
                         error, Setting("VORLASK_JAIL_NET"))) {
    SetUpError(error);
  }
}

}  // namespace platform
