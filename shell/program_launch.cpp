// EX and running a program. The program runs on a terminal of its own, which the
// door relays as it relays its own output: what the program writes goes to the
// caller and through the local ANSI interpreter onto the local screen (and so to
// the console and every watcher), and what the caller or the sysop types goes to
// the program, while the door watches the carrier, the hot keys and the limits as
// it does at the prompt. When the program ends, the screens keep what it drew.
// With VORLASK_EX=handover the door steps aside instead: the local screen is saved,
// the port released and its channel handed to the program, and both taken back.
#include <cstring>

#include "common/key_queue.h"
#include "door/session/door_session.h"
#include "door/session/local_notice.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/screen_size.h"
#include "door/terminal/writers.h"
#include "host/fossil.h"
#include "platform/console/text_screen.h"
#include "platform/console/vectors.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/dos/program_rules.h"
#include "shell/command_handlers.h"
#include "shell/program_keys.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::size_t kExWord = 3;  // "EX "
constexpr std::string_view kUnconfinedNotice = "VORLASK_JAIL: the kernel offers no Landlock, programs run unconfined";
constexpr std::string_view kNoNetworkRulesNotice =
    "VORLASK_JAIL: the kernel has no network rules, programs may use the network";
// The terminal a program gets while the caller's size is not known, as a PC's was;
// a known size is the program's.
constexpr int kProgramColumns = 80;
constexpr int kProgramRows = 24;
// The most output taken from the program at once; it goes out a text at a time.
constexpr std::size_t kRelayPiece = 4096;
// How long the relay pauses between looks while the caller catches up.
constexpr std::uint32_t kCatchUpPauseMs = 2;

// A key the door read, given to the program: a character as its byte, an extended
// key (0, then its scan code) as its sequence.
void GiveKey(std::uint8_t key) {
  if (key != common::kExtendedKey) {
    platform::dos::GiveProgramInput(BytesForCharacter(key));
    return;
  }
  std::uint8_t scan = 0;
  if (door::PollKey(scan)) platform::dos::GiveProgramInput(BytesForScanCode(scan));
}

// Whether the caller has not yet taken what the door sent: no more of the program's
// output is taken until it has, so a caller who stops reading holds the program up,
// not the door, whose key wait (and the sysop's Alt-H) goes on.
bool CallerBehind() { return !door::session.LocalMode && !host::FossilOutputSent(door::session.ComPort); }

// Program output to both sides, a text at a time.
void WriteToBothSides(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += Text::kMaxLength) {
    door::DoorWrite(Text(bytes.substr(at, Text::kMaxLength)));
  }
}

// Relays the running program until it and everything it started are done. The
// output is looked at while it comes, after a key went to the program, and after
// every release of the time slice (which the program's output and end wake); in
// between, the passes cost what the prompt's do.
void RelayProgram() {
  door::MarkActivity();
  char piece[kRelayPiece];
  bool look = true;
  while (true) {
    if (look && CallerBehind()) {
      // The program waits on its full terminal meanwhile; the keys are still read.
      std::uint8_t key = 0;
      if (door::PollKey(key)) GiveKey(key);
      platform::SystemTime().Delay(kCatchUpPauseMs);
      continue;
    }
    if (look) {
      const std::size_t n = platform::dos::TakeProgramOutput(piece, sizeof piece);
      if (n > 0) {
        WriteToBothSides(std::string_view(piece, n));
      } else if (platform::dos::ProgramFinished()) {
        return;
      }
      look = n > 0;
    }
    std::uint8_t key = 0;
    if (door::PollKey(key)) {
      GiveKey(key);
      look = true;
    }
    if (door::session.PollCounter == 0) look = true;
  }
}

// Keys the door has read from either side since the program ended go after those
// it left unread, in the order they came: a terminal's keys are read in bunches,
// and what is left of a bunch would otherwise come before them. No more are taken
// than the key queue holds, so a flood of keys cannot keep the prompt away.
void KeepKeysReadAfterTheEnd() {
  std::uint8_t key = 0;
  for (std::size_t n = 0; n < common::KeyQueue::kBytes && door::KeyAvailable() && door::PollKey(key); ++n) GiveKey(key);
}

// After the program: the prompt starts a line of its own, in the door's colours.
void TakeBackTheScreen() {
  if (platform::Screen().WhereX() != 1) door::DoorNewLine();
  door::SetColours(door::session.CurrentForeground, door::session.CurrentBackground);
}

// The program could not start: a DOS message to the caller, the reason to the sysop.
void ReportNotStarted(const Text& path, std::uint16_t error) {
  door::WriteLocalNotice("EX: cannot start " + path.Str() + ": DOS error " + std::to_string(error));
  ShellWrite(error == platform::dos::kAccessDenied ? "~07Access denied~CR~CR" : "~07Bad command or filename~CR~CR");
}

// Runs the program on a terminal of its own, relayed to both sides.
void RunRelayed(const Text& path, const Text& command_line) {
  const std::uint16_t e = platform::dos::StartProgram(path, command_line.Copy(0, kMaxCommandTail),
                                                      platform::dos::ProgramOutput::kOwnTerminal,
                                                      door::ScreenSizeKnown() ? door::CallerColumns() : kProgramColumns,
                                                      door::ScreenSizeKnown() ? door::CallerRows() : kProgramRows);
  if (e != platform::dos::kOk) {
    ReportNotStarted(path, e);
    return;
  }
  RelayProgram();
  KeepKeysReadAfterTheEnd();
  const std::string unread = platform::dos::TakeUnreadProgramKeys();
  platform::dos::EndProgram();
  TakeBackTheScreen();
  door::TakeBackKeys(unread);  // what was typed ahead goes on to the prompt
}

// Runs the program with the caller's channel handed over, the door stepping aside.
void RunHandedOver(const Text& path, const Text& command_line) {
  SaveScreen();
  if (!door::session.LocalMode) host::FossilDeinit(door::session.ComPort);
  platform::console::HandBackVectors();
  int exit_code = 0;
  const ProgramRunner run = state.RunProgram != nullptr ? state.RunProgram : platform::dos::RunProgram;
  run(path, command_line.Copy(0, kMaxCommandTail), exit_code);
  platform::console::TakeOverVectors();
  if (!door::session.LocalMode) host::FossilInit(door::session.ComPort, door::session.BaudRate);
  RestoreScreen();
}

}  // namespace

// Once, when the jail is on but the kernel cannot confine programs, or cannot keep
// them off the network: the sysop learns it, whichever command starts the first program.
void TellIfUnconfined() {
  if (platform::TakeUnconfinedNotice()) door::WriteLocalNotice(kUnconfinedNotice);
  if (platform::TakeNoNetworkRulesNotice()) door::WriteLocalNotice(kNoNetworkRulesNotice);
}

// EX: runs the rest of the line through the command interpreter, unless the sysop
// has turned EX off.
void ExecuteCommand(const Text& line) {
  if (!platform::ExAllowed()) {
    ShellWrite("~07Access denied~CR~CR");
    return;
  }
  // The program's line as typed: the normalised line only says it is EX's.
  const Text& typed = state.TypedLine.Length() == line.Length() ? state.TypedLine : line;
  const Text argument = typed.Copy(kExWord, Text::kMaxLength);
  const std::string_view prefix = "/c ";
  if (prefix.size() + argument.Length() > kMaxCommandTail) {
    ReportCommandTooLong();
    return;
  }
  RunExternal(CommandInterpreter(), prefix + argument);
}

// Runs path with the command tail and waits; its outcome is not looked at.
void RunExternal(const Text& path, const Text& command_line) {
  TellIfUnconfined();
  if (platform::ExHandsOver() || state.RunProgram != nullptr) {
    RunHandedOver(path, command_line);
  } else {
    RunRelayed(path, command_line);
  }
}

// Keeps the local screen's cells, attribute and cursor in the session record.
void SaveScreen() {
  const platform::TextScreen& screen = platform::Screen();
  door::session.SavedTextAttr = screen.TextAttr();
  door::session.SavedCursorX = static_cast<std::uint8_t>(screen.WhereX());
  door::session.SavedCursorY = static_cast<std::uint8_t>(screen.WhereY());
  std::memcpy(door::session.SavedScreen.data(), screen.VideoMemory(), door::session.SavedScreen.size());
}

// Puts the saved cells, attribute and cursor back.
void RestoreScreen() {
  platform::TextScreen& screen = platform::Screen();
  screen.SetTextAttr(door::session.SavedTextAttr);
  std::memcpy(screen.VideoMemory(), door::session.SavedScreen.data(), door::session.SavedScreen.size());
  screen.GotoXY(door::session.SavedCursorX, door::session.SavedCursorY);
}

// COMSPEC as the environment has it now.
Text CommandInterpreter() { return Text(platform::GetEnv("COMSPEC")); }

// A command line that would be cut runs nothing.
void ReportCommandTooLong() { ShellWrite("~07Command line too long~CR~CR"); }

}  // namespace shell
