// The command interpreter's state and its entry points: one command line run,
// or the interactive prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcmd/output.h"

namespace vcmd {

// State that lives for the interpreter's whole run.
struct Interpreter {
  // The environment as SET lists it, "NAME=value" in the order first set.
  std::vector<std::string> environment;
  // Names SET has removed that the process environment may still hold; programs
  // are started without them.
  std::vector<std::string> removed;
  bool echo_on = true;
  bool exit_requested = false;
  int exit_code = 0;  // the last command's code; EXIT's code once requested
  // Unredirected output of internal commands (the interpreter's standard output).
  Output* console = nullptr;
  // Standard descriptors a program started without redirection gets.
  int console_in = 0;
  int console_out = 1;
  int console_err = 2;
};

// A variable's value in the interpreter's environment; empty when unset.
std::string Variable(const Interpreter& in, std::string_view name);

// Runs one command line (pipes and redirections included); its exit code, which
// is also left in exit_code.
int RunLine(Interpreter& in, std::string_view line);

// The prompt: the current directory, shown as the DOS layer shows host names,
// followed by ">".
std::string PromptText();

}  // namespace vcmd
