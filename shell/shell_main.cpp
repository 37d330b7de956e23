// The program's entry and the shell's own initialisation: the door kit's defaults,
// the shell's overrides, the session start, the banner and the command loop.
#include "door/session/door_session.h"
#include "door/start/session_start.h"
#include "door/terminal/screen_size.h"
#include "door/terminal/writers.h"
#include "platform/exit_chain.h"
#include "shell/shell.h"

namespace shell {

ShellState state;

namespace {
constexpr std::uint8_t kStatusForeground = 15;  // white on red, over the kit's yellow on magenta
constexpr std::uint8_t kStatusBackground = 4;
constexpr int kExitNormal = 0;
}  // namespace

// Start-up in the fixed order, then the command loop until EXIT.
void ShellMain() {
  door::InitDoorDefaults();
  InitShell();
  door::AskScreenSize();
  ShowBanner();
  CommandLoop();
  platform::Halt(kExitNormal);
}

// The shell's settings over the door kit's defaults, then the session start.
void InitShell() {
  door::session.ConfigFileName = "vorlask.cfg";
  for (Text& slot : state.CommandHistory) slot.Clear();
  door::session.StatusLineEnabled = true;
  door::session.StatusForeground = kStatusForeground;
  door::session.StatusBackground = kStatusBackground;
  door::StartDoorSession();
}

// The version banner, five lines in the current colours.
void ShowBanner() {
  door::DoorWriteLine("");
  door::DoorWriteLine("");
  door::DoorWriteLine("Vorlask v1.0");
  door::DoorWriteLine("A DOS command prompt for your callers");
  door::DoorWriteLine("");
}

}  // namespace shell
