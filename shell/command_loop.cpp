// The command loop: prompt, line, history, normalising and the dispatch table.
#include "door/terminal/writers.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "shell/command_handlers.h"
#include "shell/command_words.h"
#include "shell/shell.h"

namespace shell {

namespace {

// Whether the line begins with the literal (a shorter line never does).
bool StartsWith(const Text& line, std::string_view literal) {
  return LeftText(line, static_cast<std::uint8_t>(literal.size())) == literal;
}

// A line such as D: or D:\GAMES: a drive letter and a colon.
bool IsDriveLine(const Text& line) {
  return line.Length() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && line[1] == ':';
}

}  // namespace

// Reads and carries out command lines until EXIT.
void CommandLoop() {
  bool quit = false;
  Text line;
  while (!quit) {
    ShowPrompt();
    ReadCommandLine(line);
    AddToHistory(line);
    quit = DispatchCommand(NormaliseLine(line));
  }
}

// Trimmed and upper-cased, with the blank a glued built-in word lacks put in; the
// typed case kept beside it with the same blank.
Text NormaliseLine(const Text& typed) {
  const Text trimmed = common::Trim(typed);
  const Text upper = common::UpperText(trimmed);
  const std::size_t split = GluedSplit(upper);
  state.TypedLine = WithBlankAt(trimmed, split);
  return WithBlankAt(upper, split);
}

// The first matching row of the dispatch table decides; true only for EXIT.
bool DispatchCommand(const Text& line) {
  if (line == "EXIT") return true;
  if (CurrentDirectoryLost(line)) return false;
  if (line == "CLS") {
    door::DoorClearScreen();
  } else if (StartsWith(line, "CD")) {
    ChangeDirCommand(line);
  } else if (StartsWith(line, "DIR ") || line == "DIR") {
    DirCommand(line);
  } else if (StartsWith(line, "DEL ")) {
    DeleteFileCommand(line);
  } else if (StartsWith(line, "DELTREE ")) {
    RemoveDirCommand(line);
  } else if (StartsWith(line, "EX ")) {
    ExecuteCommand(line);
  } else if (StartsWith(line, "MD ")) {
    MakeDirCommand(line);
  } else if (StartsWith(line, "TYPE ") || line == "TYPE") {
    TypeCommand(line);
  } else if (line == "VER") {
    ShowBanner();
  } else if (IsDriveLine(line)) {
    DriveChangeCommand(line);
  } else if (!line.Empty()) {
    ShellWrite("~07Bad command or filename~CR~CR");
  }
  return false;
}

// The current directory in colour 7 followed by ">".
void ShowPrompt() { ShellWriteWithName("~07", ShownDirectory(), ">"); }

// The current directory of the current drive, or that drive's root when the
// platform cannot tell. It is shown as a name, never as markup; control bytes of a
// host name show as "_", as in the interpreter's listings.
Text ShownDirectory() { return ShownDirectoryOf(platform::dos::CurrentDrive()); }

// The current directory of a drive in the same form, for CD X:.
Text ShownDirectoryOf(char drive) {
  Text dir = platform::dos::CurrentDirectoryOf(drive);
  if (dir.Empty()) {
    dir.Append(static_cast<std::uint8_t>(drive));
    dir.Append(std::string_view(":\\"));
  }
  return Text(platform::dos::SafeName(dir.View()));
}

// The first n characters of s, or all of s when it is shorter.
Text LeftText(const Text& s, std::uint8_t n) { return s.Copy(0, n); }

}  // namespace shell
