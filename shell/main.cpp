// The vorlask executable: the platform comes up, then the shell takes over.
#include "platform/startup.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  platform::StartUp(argc, argv);
  shell::ShellMain();
}
