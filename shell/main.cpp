// The vorlask executable: --help and --version, then --monitor and --list, are
// answered before anything else; otherwise the platform comes up, then the shell
// takes over.
#include "platform/startup/startup.h"
#include "shell/monitor_request.h"
#include "shell/program_info.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = shell::AnswerProgramInfo(argc, argv)) return *code;
  if (const std::optional<int> code = shell::AnswerMonitorRequest(argc, argv)) return *code;
  platform::StartUp(argc, argv);
  shell::ShellMain();
}
