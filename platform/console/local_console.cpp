// The console functions the rest of the platform calls, served by the installed
// console terminal; with none installed they act as a headless console.
#include "platform/console/local_console.h"

#include <utility>

#include "platform/console/console_terminal.h"
#include "platform/console/console_watcher.h"
#include "platform/system_log.h"
#include "platform/exit_chain.h"

namespace platform::console {

void Refresh() {
  if (ConsoleTerminal* c = InstalledConsole()) c->Refresh();
}

void RefreshIfDue() {
  if (ConsoleTerminal* c = InstalledConsole()) c->RefreshIfDue();
}

void Tend() {
  ActOnEndSignals();
  if (ConsoleTerminal* c = InstalledConsole()) c->Tend();
  TendWatcher();
}

void RepaintAll() {
  if (ConsoleTerminal* c = InstalledConsole()) c->RepaintAll();
}

void Bell() {
  RingWatcherBell();
  if (ConsoleTerminal* c = InstalledConsole()) c->Bell();
}

// Callers must allow for -1: the keyboard's Pump stops on a negative descriptor, and its ReadKey
// then polls no descriptors and just sleeps out the timeout.
int InputDescriptor() {
  ConsoleTerminal* c = InstalledConsole();
  return c ? c->InputDescriptor() : -1;
}

void NoteInput() {
  if (ConsoleTerminal* c = InstalledConsole()) c->NoteInput();
}

int ChildStdioDescriptor() {
  ConsoleTerminal* c = InstalledConsole();
  return c ? c->ChildStdioDescriptor() : -1;
}

// Headless, this is false for every fd, so no port can count as sharing the terminal.
bool SameTerminal(int fd) {
  ConsoleTerminal* c = InstalledConsole();
  return c && c->SameTerminal(fd);
}

void StartDrawing() {
  if (ConsoleTerminal* c = InstalledConsole()) c->StartDrawing();
}

void StopDrawingForGood() {
  if (ConsoleTerminal* c = InstalledConsole()) c->StopDrawingForGood();
}

bool KeyboardGone() {
  const ConsoleTerminal* c = InstalledConsole();
  return c && (c->Headless() || c->IsLost());
}

bool Drawing() {
  ConsoleTerminal* c = InstalledConsole();
  return c && c->Drawing();
}

void Notice(std::string_view line) {
  LogLine(line);
  if (ConsoleTerminal* c = InstalledConsole()) c->Notice(line);
}

// The test is handed straight to the installed console and not kept here: set before a console is
// installed, it is lost.
void SetCallerChannelTest(std::function<bool(int fd)> is_caller_channel) {
  if (ConsoleTerminal* c = InstalledConsole()) c->SetCallerChannelTest(std::move(is_caller_channel));
}

}  // namespace platform::console
