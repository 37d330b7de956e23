// The table of internal commands and how a command word finds one.
#include <array>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace {

struct InternalCommand {
  std::string_view name;
  CommandHandler handler;
};

// The names must be upper case because FindInternal upper-cases a typed word before the exact
// match. The size has to follow the list: a row too many does not compile, and a missing one
// leaves an entry with an empty name and a null handler.
constexpr std::array<InternalCommand, 18> kInternalCommands = {{
    {"DIR", DirCommand},       {"CD", ChangeDirCommand},  {"CHDIR", ChangeDirCommand}, {"MD", MakeDirCommand},
    {"MKDIR", MakeDirCommand}, {"RD", RemoveDirCommand},  {"RMDIR", RemoveDirCommand}, {"DEL", DeleteCommand},
    {"ERASE", DeleteCommand},  {"REN", RenameCommand},    {"RENAME", RenameCommand},   {"COPY", CopyCommand},
    {"TYPE", TypeCommand},     {"ECHO", EchoCommand},     {"SET", SetCommand},         {"VER", VerCommand},
    {"CLS", ClsCommand},       {"EXIT", ExitCommand},
}};

// The handler for an exact (upper-case) name, or nullptr.
CommandHandler Lookup(std::string_view name) {
  for (const InternalCommand& c : kInternalCommands)
    if (c.name == name) return c.handler;
  return nullptr;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

CommandHandler FindInternal(CommandWord& word) {
  std::string name = platform::dos::UpperName(word.name);
  if (CommandHandler h = Lookup(name)) return h;
  if (name.size() == 2 && IsLetter(name[0]) && name[1] == ':') {
    // Puts the drive in front of the rest, so "d:" hands SelectDriveCommand a rest starting with
    // "D:", whose first character it reads.
    word.rest = name + word.rest;
    return SelectDriveCommand;
  }
  // "CD..", "CD\DOORS", "ECHO.": the command ends where "." or "\" begins.
  std::size_t cut = name.find_first_of(".\\");
  // A word that starts with "." or "\" has no command name before the cut, so it is left to the
  // program search.
  if (cut == std::string::npos || cut == 0) return nullptr;
  if (CommandHandler h = Lookup(std::string_view(name).substr(0, cut))) {
    // The rest is taken before the name is shortened, and from the word as typed so its case
    // survives: "cd..", cut at 2, gives name "cd" and rest "..".
    word.rest = word.name.substr(cut) + word.rest;
    word.name = word.name.substr(0, cut);
    return h;
  }
  return nullptr;
}

int SelectDriveCommand(Interpreter&, const std::string& rest, Output& out) {
  if (platform::dos::SelectDrive(rest[0]) != platform::dos::kOk) {
    out.Line(kInvalidDrive);
    return 1;
  }
  return 0;
}

}  // namespace vcmd
