// Bringing the door session up: the door kit's defaults, then configuration, drop
// file, port, colours and the first status line.
#include "door/start/session_start.h"

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/fatal_error.h"
#include "door/session/local_notice.h"
#include "door/session/session_clock.h"
#include "door/start/session_hooks.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/watch/status_line.h"
#include "host/fossil.h"
#include "host/multitasker.h"
#include "host/node_monitor.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/dos/layout_check.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kDefaultStatusForeground = 14;
constexpr std::uint8_t kDefaultStatusBackground = 5;
constexpr std::int16_t kDefaultInactivityMinutes = 5;
constexpr std::uint16_t kMaxTimeLimit = 999;
constexpr std::uint8_t kGraphicsAnsi = 3;
constexpr std::uint8_t kMinimumTimeLeft = 1;
constexpr int kLastWindowRow = 24;  // row 25 belongs to the status line
}  // namespace

// The door kit's defaults, before any shell code runs.
void InitDoorDefaults() {
  session.ComPort = 1;
  host::DetectMultitasker(session.DesqviewPresent, session.HostIdleAvailable);
  session.AnsiForeground = kWhite;
  session.AnsiBackground = kBlack;
  platform::Screen().SetTextColor(kWhite);
  platform::Screen().SetTextBackground(kBlack);
  session.AnsiBold = false;
  session.StatusLineEnabled = true;
  session.StatusForeground = kDefaultStatusForeground;
  session.StatusBackground = kDefaultStatusBackground;
  session.PendingKeyValid = false;
  session.InactivityMinutes = kDefaultInactivityMinutes;
  session.ConfigFileName = "door.cfg";
  StartSessionClock();
  MarkActivity();
}

namespace {

// Clears all 25 rows, then keeps rows 1-24 as the window, light grey on black.
void PrepareLocalScreen() {
  platform::TextScreen& screen = platform::Screen();
  screen.SetWindow(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  screen.ClearWindow();
  screen.SetWindow(1, 1, platform::TextScreen::kColumns, kLastWindowRow);
  screen.SetTextColor(kLightGrey);
  screen.SetTextBackground(kBlack);
}

}  // namespace

// Reads the configured drop file or runs the local log-on; COM1 becomes port 0.
void LoadDropFile() {
  session.BaudRate = 0;
  switch (session.DropFileType) {
    case kDropFileLocal:
      LocalLogon();
      break;
    case kDropFileDoorSys:
      ReadDoorSys();
      break;
    case kDropFileDorinfo:
      ReadDorinfo();
      break;
    case kDropFileDoor32Sys:
      ReadDoor32Sys();
      break;
    default:
      break;
  }
  // COM0 (a local caller) wraps to 65535.
  session.ComPort = static_cast<std::uint16_t>(session.ComPort - 1);
  if (session.NodeNumber == 0) session.NodeNumber = 1;
}


// Exit handler, configuration, drop file, port, colours, status line.
void StartDoorSession() {
  session.SysopKeysEnabled = true;
  session.AnsiEnabled = false;
  session.NodeNumber = 1;
  session.MaxTimeLimit = kMaxTimeLimit;
  session.ComPort = 0;
  session.LocalMode = true;

  session.SavedExitProc = platform::ExitProcedure();
  platform::SetExitProcedure(&DoorExitHandler);
  session.StatusRedrawNeeded = true;

  ReadDoorConfig();
  platform::CheckDosFileOutsideDrives("its configuration", session.ConfigFileName);
  PrepareLocalScreen();

  const platform::TimeOfDay now = SessionTime();
  session.StartHour = now.hour;
  session.StartMinute = now.minute;
  session.StartSecond = now.second;

  const common::Text drop_file = DropFileName();
  LoadDropFile();
  if (!drop_file.Empty()) platform::CheckDosFileOutsideDrives("the drop file", drop_file);
  // The door's own files are read: the callers' drives are in force from here on.
  platform::dos::EndSetUpDrives();
  // A local session opens no port, so nothing else tells the console it may draw:
  // the sysop sees the session from its first line, not from the first key.
  if (session.LocalMode) platform::console::StartDrawing();

  if (!session.LocalMode && !host::FossilInit(session.ComPort, session.BaudRate)) {
    FatalDoorError("You need a FOSSIL DRIVER to run this DOOR!");
  }

  // The session has decided where the sysop sees lines: the start-up warnings go there.
  for (const std::string& warning : platform::TakeStartUpWarnings()) WriteLocalNotice(warning);

  session.CurrentForeground = kLightGrey;
  session.CurrentBackground = kBlack;
  if (session.GraphicsMode < kGraphicsAnsi) {
    session.AnsiEnabled = false;
  } else {
    session.AnsiEnabled = true;
    SetForeground(session.StatusForeground);
    SetBackground(kBlack);
  }

  session.TimeLimitEnforced = true;
  session.MinimumTimeLeft = kMinimumTimeLeft;
  if (session.NodeNumber == 0) session.NodeNumber = 1;
  if (session.TimeLimitMinutes > static_cast<std::int32_t>(session.MaxTimeLimit)) {
    session.TimeLimitMinutes = static_cast<std::int16_t>(session.MaxTimeLimit);
  }

  // The node's number is known now: its monitor socket opens, with the session's facts.
  host::ServeNodeMonitor(session.NodeNumber);
  host::DescribeSessionToMonitor(session.UserFullName.View(), session.TimeLimitMinutes, 0);
  if (session.StatusLineEnabled) UpdateStatusLine();
  MarkActivity();
  // From here the key wait runs the chat and the status line, and an idle release
  // sleeps until the door next has something to do.
  InstallKeyHooks();
}

}  // namespace door
