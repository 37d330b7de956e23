// vcmd: the command interpreter that COMSPEC names. "vcmd /c LINE" runs one
// command line and ends with its exit code; without /c it reads command lines from
// its standard input at a prompt until EXIT or the end of the input.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/os/process.h"
#include "platform/os/process_group.h"
#include "vcmd/interpreter.h"
#include "vcmd/output.h"
#include "vcmd/path_words.h"
#include "vcmd/vcmd_info.h"

namespace {

constexpr int kStdout = 1;
constexpr int kStderr = 2;
constexpr int kSetupFailed = 1;
// Longest interactive line kept; the rest of a longer line is skipped.
constexpr std::size_t kMaxLine = 1024;

// The command line after /c, its words joined by blanks; false when there is no /c.
bool CommandAfterSwitch(int argc, char** argv, std::string& line) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() < 2 || arg[0] != '/') return false;
    if (arg[1] != 'c' && arg[1] != 'C') continue;  // other switches mean nothing here
    line = std::string(arg.substr(2));
    for (int j = i + 1; j < argc; ++j) {
      if (!line.empty()) line += ' ';
      line += argv[j];
    }
    return true;
  }
  return false;
}

// One line from standard input without its line end; false at the end of input.
bool ReadInputLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c != '\r' && line.size() < kMaxLine) line += static_cast<char>(c);
  }
  return any;
}

// Whether the parent asked the interpreter to end (a hang-up or a termination
// request); a running program has been passed the signal already.
bool EndRequested() { return platform::HangupSignalled() || platform::TerminateSignalled(); }

// The prompt loop; the exit code of EXIT or of the last command.
int Interactive(vcmd::Interpreter& in) {
  // Unbuffered, so a program started from the prompt finds the input that follows.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::string line;
  while (!in.exit_requested && !EndRequested()) {
    if (in.echo_on) in.console->Write(vcmd::PromptText());
    in.console->Flush();
    if (!ReadInputLine(line)) break;
    vcmd::RunLine(in, line);
    if (in.echo_on && !in.exit_requested) in.console->Line("");
  }
  return in.exit_code;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (const std::optional<int> answered = vcmd::AnswerVcmdInfo(argc, argv)) return *answered;
  // Started by a door, the interpreter leads the program's process group; should the
  // door be killed, the interpreter kills that group, so what it started goes too.
  platform::os::EndGroupWhenParentDies();
  // SIGHUP and SIGTERM are noted, so a running program is passed them and the
  // interpreter ends after it; a program that stops reading a pipe the interpreter
  // feeds (SIGPIPE) does not end the interpreter.
  platform::InstallEndSignals();
  std::string error;
  if (!platform::dos::InitDrives(platform::GetEnv("VORLASK_DRIVES"), error)) {
    platform::os::WriteAll(kStderr, error + "\r\n");
    return kSetupFailed;
  }
  // A directory the parent handed on that no longer exists leaves that drive as
  // InitDrives set it.
  platform::dos::ApplyInheritedDirectories();

  vcmd::DescriptorOutput console(kStdout);
  vcmd::Interpreter in;
  in.console = &console;
  // SET's model starts as the whole environment main was given, not one setting read.
  for (char** e = envp; e && *e; ++e) in.environment.emplace_back(*e);

  std::string line;
  int code = CommandAfterSwitch(argc, argv, line) ? vcmd::RunLine(in, line) : Interactive(in);
  console.Flush();
  return code;
}
