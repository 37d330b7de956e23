// ECHO, SET, VER, CLS and EXIT: the commands that touch no file.
#include <string>

#include "common/text.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace {

constexpr const char* kVersionLine = "Vorlask Command Interpreter Version 1.00";
constexpr const char* kClearScreen = "\x1b[2J\x1b[H";
constexpr int kExitCodeMask = 0xFF;

// The text without leading delimiters.
std::string SkipDelimiters(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && IsDelimiter(s[i])) ++i;
  return s.substr(i);
}

// The text without trailing blanks and tabs.
std::string TrimTrailing(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The position of NAME in the environment model, or its size when absent.
std::size_t FindVariable(const Interpreter& in, const std::string& name) {
  for (std::size_t i = 0; i < in.environment.size(); ++i) {
    const std::string& entry = in.environment[i];
    // The "=" must follow the name directly, so PATH does not match "PATHEXT=...". The size test
    // comes first to keep that index inside the entry. Case matters here; SET stores names in
    // upper case.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') return i;
  }
  return in.environment.size();
}

}  // namespace

std::string Variable(const Interpreter& in, std::string_view name) {
  std::size_t at = FindVariable(in, std::string(name));
  return at < in.environment.size() ? in.environment[at].substr(name.size() + 1) : std::string();
}

int EchoCommand(Interpreter& in, const std::string& rest, Output& out) {
  // Tested before ON and OFF, so "ECHO.ON" prints "ON" without changing the echo state, and
  // "ECHO." prints an empty line.
  if (!rest.empty() && rest[0] == '.') {
    out.Line(rest.substr(1));
    return 0;
  }
  std::string text = rest.empty() || !IsDelimiter(rest[0]) ? rest : SkipDelimiters(rest);
  // Trimmed and upper-cased for the comparison only; the text printed below keeps its case and
  // trailing blanks.
  std::string word = platform::dos::UpperName(TrimTrailing(text));
  if (word.empty()) {
    out.Line(in.echo_on ? kEchoOn : kEchoOff);
  } else if (word == "ON" || word == "OFF") {
    in.echo_on = word == "ON";
  } else {
    out.Line(text);
  }
  return 0;
}

int SetCommand(Interpreter& in, const std::string& rest, Output& out) {
  std::string text = SkipDelimiters(rest);
  if (TrimTrailing(text).empty()) {
    for (const std::string& entry : in.environment) out.Line(entry);
    return 0;
  }
  std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    out.Line(kSyntaxError);
    return 1;
  }
  std::string name = platform::dos::UpperName(text.substr(0, eq));
  std::string value = text.substr(eq + 1);
  std::size_t at = FindVariable(in, name);
  // Dropping the old record first keeps a name in the list at most once, and lets a variable that
  // is set again reach started programs.
  std::erase(in.removed, name);
  // "SET NAME=" removes the variable. The name is recorded even when the model lacks it, since the
  // process environment may still hold it.
  if (value.empty()) {
    if (at < in.environment.size()) in.environment.erase(in.environment.begin() + static_cast<std::ptrdiff_t>(at));
    in.removed.push_back(name);
    return 0;
  }
  // Replacing the entry in place keeps the order in which variables were first set.
  if (at < in.environment.size())
    in.environment[at] = name + "=" + value;
  else
    in.environment.push_back(name + "=" + value);
  platform::SetEnv(name, value);
  return 0;
}

int VerCommand(Interpreter&, const std::string& rest, Output& out) {
  Arguments args = ParseArguments(rest);
  // Only switches are refused; parameters are ignored.
  if (!args.switches.empty()) {
    out.Line(kInvalidSwitch + args.switches[0]);
    return 1;
  }
  out.Line("");
  out.Line(kVersionLine);
  out.Line("");
  return 0;
}

int ClsCommand(Interpreter&, const std::string&, Output& out) {
  // Uses Write because the CR LF that Line adds would move the cursor down from the home position.
  out.Write(kClearScreen);
  return 0;
}

int ExitCommand(Interpreter& in, const std::string& rest, Output& out) {
  std::string code = TrimTrailing(SkipDelimiters(rest));
  int value = 0;
  if (!code.empty()) {
    if (!common::IsNumberText(code)) {
      out.Line(kInvalidParameter + code);
      return 1;
    }
    // Keeps the low eight bits: 256 becomes 0 and 257 becomes 1.
    value = common::TextToInt(code) & kExitCodeMask;
  }
  // Set only once the code is accepted, so a bad parameter leaves the interpreter running. RunLine
  // stores the returned value in exit_code when EXIT is the line's last command.
  in.exit_requested = true;
  return value;
}

}  // namespace vcmd
