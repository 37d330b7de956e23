// What DIR accepts as its arguments. The interpreter runs "DIR <arguments> >
// vorlask.tmp", so a "|", "<" or ">" of the caller's would start another command
// or move DIR's input or output. The interpreter expands no variables and quotes
// mean nothing to it; the line editor lets no control byte in, so these three are
// all it would take as something other than DIR's arguments.
#include "shell/dir_arguments.h"

#include <string_view>

#include "shell/shell.h"

namespace shell {

namespace {
constexpr std::string_view kInterpreterOperators = "|<>";
}  // namespace

// True when no character of the line is one of the interpreter's operators.
bool DirArgumentsAllowed(const Text& line) {
  return line.View().find_first_of(kInterpreterOperators) == std::string_view::npos;
}

// The refusal runs nothing; the session goes on at the prompt.
bool RefusedDirArguments(const Text& line) {
  if (DirArgumentsAllowed(line)) return false;
  ShellWrite("~07Parameter format not correct~CR~CR");
  return true;
}

}  // namespace shell
