// The one session record: everything the door knows about the running session.
// Every part of the door reads and writes its fields directly.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "common/key_decoder.h"
#include "common/text.h"
#include "platform/exit_chain.h"

namespace door {

using common::Text;

// The key wait's hook set (door/terminal/key_hooks.h), installed at session start.
struct KeyHooks;

// StatusMinutesLeft before the first UpdateStatusLine: no real count of minutes.
constexpr std::int16_t kStatusNotShown = INT16_MIN;

struct DoorSession {
  Text ConfigFileName;                 // configuration file, relative to the current directory
  std::uint16_t ComPort = 0;           // FOSSIL port: 0 = COM1; 65535 in a local session
  std::uint8_t NodeNumber = 0;         // BBS node; names DORINFOn.DEF, shown on the status line
  bool NodeSwitchGiven = false;        // /N was given: DOOR32.SYS's node line does not replace it
  Text MorePromptText;                 // pipe-coded More prompt of the text display
  std::uint8_t CurrentForeground = 0;  // last colour set through SetForeground
  std::uint8_t CurrentBackground = 0;  // last colour set through SetBackground
  std::uint8_t StatusForeground = 0;   // status line text colour; first colour sent to an ANSI caller
  std::uint8_t StatusBackground = 0;   // status line background
  bool StatusLineEnabled = false;      // draw and refresh the status line on row 25
  bool LocalMode = false;              // no remote side: nothing goes through the FOSSIL driver
  std::int32_t CallerNoticePort = -1;  // the port a set-up error tells the caller on (0 = COM1); -1: none named
  Text UserFullName;                   // caller's name as shown on the status line
  Text SysopFirstName;                 // first word of the sysop's name
  Text SysopLastName;                  // rest of the sysop's name
  std::uint16_t MaxTimeLimit = 0;      // cap applied to TimeLimitMinutes at session start
  std::uint16_t BaudRate = 0;          // connection rate from the drop file (low 16 bits)
  bool LastKeyRemote = false;          // the last key GetKey returned came from the caller
  bool SysopKeysEnabled = false;       // Alt-C opens and closes the sysop chat
  std::int16_t InactivityMinutes = 0;  // minutes without a key before the session ends
  bool HostIdleAvailable = false;      // idle time goes back through interrupt 2Fh
  bool DesqviewPresent = false;        // idle time goes back through interrupt 15h
  bool ChatEndRequested = false;       // Alt-C pressed again during a chat
  std::int16_t TimeLimitMinutes = 0;   // minutes the caller may stay
  platform::ExitProc SavedExitProc = nullptr;  // exit procedure installed before DoorExitHandler
  bool StatusRedrawNeeded = false;     // the next UpdateStatusLine draws the whole line
  std::int16_t StatusMinutesLeft = kStatusNotShown;  // minutes left as UpdateStatusLine last saw them
  std::uint16_t StartHour = 0;         // session clock at session start
  std::uint16_t StartMinute = 0;
  std::uint16_t StartSecond = 0;
  bool InChat = false;                 // a sysop chat is running
  // Draws again what the program shows while it waits for a key (the prompt and the
  // line being edited), once a chat has written over the screens or the caller's
  // screen has changed its width; none when null.
  void (*RedrawScreen)() = nullptr;
  // What the key wait calls above the door terminal (the sysop chat, the status
  // line, the next due moment); none while null, as before the session has started.
  const KeyHooks* KeyWaitHooks = nullptr;
  bool TimeLimitEnforced = false;      // running out of time ends the session
  std::uint8_t GraphicsMode = 0;       // 1 plain ASCII, 3 ANSI, 5 RIP; others stored unchanged
  std::uint8_t MinimumTimeLeft = 0;    // the session ends when fewer minutes are left
  Text DropFilePath;                   // drop file directory: empty or ending in a backslash
  std::uint8_t DropFileType = 0;       // 1 LOCAL, 2 DOOR.SYS, 3 DORINFO.DEF, 4 DOOR32.SYS
  bool AnsiEnabled = false;            // ANSI to the caller, local output through the interpreter

  // The local screen saved around a launched program.
  std::uint8_t SavedTextAttr = 0;
  std::uint8_t SavedCursorX = 0;
  std::uint8_t SavedCursorY = 0;
  std::array<std::uint8_t, 4000> SavedScreen{};

  // Key input: a scan code held back for the next GetKey, and the last activity.
  std::uint8_t PendingKey = 0;
  bool PendingKeyValid = false;
  std::int32_t LastActivitySeconds = 0;
  // The session clock (door/session/session_clock.h): the local time of day it was
  // started at, in seconds since midnight, and the steady clock's second then. Left
  // at 0, it reads the steady seconds around the day.
  std::int32_t ClockStartSeconds = 0;
  std::uint64_t ClockStartSteadySeconds = 0;
  // Passes through GetKey's polling loop, program-wide, 0 to 999.
  std::int16_t PollCounter = 0;
  // A timed wait of the door's own (RetryWhileWatching) runs: it keeps its pace.
  bool InTimedWait = false;
  // The pass that gives the time slice back has found a key: the release must not wait.
  bool KeyInHand = false;
  // The caller's key sequences on their way to GetKey: the bytes taken from the
  // FOSSIL driver and not yet returned as keys, and a sequence waiting for its rest.
  common::KeyDecoder CallerKeys;

  // The caller's screen as far as it is known (door/terminal/screen_size.h): 0 while
  // not known (80 x 24 is assumed then), the driver's count of size reports last
  // seen, and the screen length the drop file gave (0: none).
  std::uint16_t ScreenColumns = 0;
  std::uint16_t ScreenRows = 0;
  std::uint16_t ScreenSizeReports = 0;
  std::uint16_t DropFileScreenRows = 0;

  // The local ANSI interpreter's state; it outlives each text fed to it.
  Text AnsiParams;
  bool AnsiEscSeen = false;
  bool AnsiCsiSeen = false;
  bool AnsiBold = false;
  std::array<std::int16_t, 4> AnsiValues{};
  std::uint16_t AnsiValueCount = 0;
  std::uint8_t AnsiSavedX = 0;
  std::uint8_t AnsiSavedY = 0;
  std::uint8_t AnsiForeground = 0;
  std::uint8_t AnsiBackground = 0;
  std::uint8_t AnsiSavedAttr = 0;
};

// The single instance, alive for the whole run.
extern DoorSession session;

}  // namespace door
