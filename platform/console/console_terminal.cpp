#include "platform/console/console_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/cp437.h"
#include "platform/console/terminal_modes.h"
#include "platform/exit_chain.h"
#include "platform/process_state.h"

namespace platform::console {

namespace {

// A blocked terminal (flow control, a stopped emulator) is waited for this long per
// frame before the frame is given up and the screen repainted later.
constexpr int kWriteWaitMs = 2000;
constexpr int kWritePollMs = 100;
// The program's end when the sysop's terminal has hung up: a normal end.
constexpr int kHungUpExitCode = 0;

// A read-write descriptor for standard input's terminal, for a launched program's
// standard streams: the terminal opened again by name, or a standard descriptor
// that is already read-write.
int ChildDescriptorForStdio() {
  if (const char* name = ttyname(STDIN_FILENO)) {
    int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  const int mode = fcntl(STDIN_FILENO, F_GETFL);
  return mode >= 0 && (mode & O_ACCMODE) == O_RDWR ? STDIN_FILENO : STDOUT_FILENO;
}

}  // namespace

bool ChooseConsoleDevice(std::string_view setting, ConsoleDevice& device, std::string& error) {
  device = ConsoleDevice{};
  const bool stdio_is_terminal = terminal::IsTerminal(STDIN_FILENO) && terminal::IsTerminal(STDOUT_FILENO);
  if (setting == "none") return true;
  if (setting.empty() || setting == "tty") {
    if (!stdio_is_terminal) {
      if (setting.empty()) return true;
      error = "VORLASK_CONSOLE=tty: standard input and output are not a terminal";
      return false;
    }
    device.input_fd = STDIN_FILENO;
    device.output_fd = STDOUT_FILENO;
    device.child_fd = ChildDescriptorForStdio();
    return true;
  }
  const std::string path(setting);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "VORLASK_CONSOLE=" + path + ": " + std::strerror(errno) +
            " (use tty, none or a terminal device path)";
    return false;
  }
  if (!terminal::IsTerminal(fd)) {
    close(fd);
    error = "VORLASK_CONSOLE=" + path + ": not a terminal device (use tty, none or a terminal device path)";
    return false;
  }
  device.input_fd = device.output_fd = device.child_fd = fd;
  return true;
}

ConsoleTerminal::ConsoleTerminal(TextScreen& screen, Clock& clock, ConsoleDevice device, int error_fd)
    : screen_(screen), clock_(clock), device_(device), error_fd_(error_fd) {}

void ConsoleTerminal::Start() {
  terminal::InstallTerminalSignals();
  TakeOver();
}

void ConsoleTerminal::TakeOver() {
  terminal::SetInterruptSignalsIgnored(false);
  handed_back_ = false;
  if (!Usable() || state_ == State::kStopped) return;
  raw_ = terminal::EnterRawMode(device_.input_fd) || raw_;
  input_signal_ = terminal::SignalInput(device_.input_fd);
  CheckSize();
  if (Drawing()) {
    UpdateCrashText();
    RepaintAll();
  }
}

void ConsoleTerminal::HandBack() {
  if (Usable() && state_ != State::kStopped && !handed_back_) {
    if (Drawing()) {
      Refresh();
      WriteOut(renderer_.Release());
    }
    terminal::SetCrashText(-1, nullptr, 0);
    StopInputSignal();
    if (raw_) terminal::RestoreModes();
  }
  handed_back_ = true;
  terminal::SetInterruptSignalsIgnored(true);
}

void ConsoleTerminal::Finish() {
  if (finished_) return;
  if (Drawing()) {
    Refresh();
    WriteOut(renderer_.Ending(screen_));
  }
  finished_ = true;
  terminal::SetCrashText(-1, nullptr, 0);
  StopInputSignal();
  if (raw_) terminal::RestoreModes();
}

void ConsoleTerminal::StopInputSignal() {
  if (input_signal_) terminal::StopInputSignal();
  input_signal_ = false;
}

bool ConsoleTerminal::InputMayBeWaiting() {
  if (!input_signal_) return true;
  const bool noted = input_noted_;
  input_noted_ = false;
  return terminal::TakeInputSignalled() || noted;
}

bool ConsoleTerminal::Drawing() const {
  return state_ == State::kDrawing && Usable() && !handed_back_ && !finished_;
}

void ConsoleTerminal::StartDrawing() {
  if (state_ != State::kUndecided || !Usable()) return;
  state_ = State::kDrawing;
  renderer_.Invalidate();
  dirty_ = true;
  UpdateCrashText();
}

void ConsoleTerminal::StopDrawingForGood() {
  state_ = State::kStopped;
  terminal::SetCrashText(-1, nullptr, 0);
}

// A resize repaints at the new size; a continue after a stop puts raw mode back.
void ConsoleTerminal::CheckSignals() {
  if (terminal::TakeResized()) CheckSize();
  if (terminal::TakeContinued() && raw_ && !handed_back_) {
    terminal::EnterRawMode(device_.input_fd);
    renderer_.Invalidate();
    dirty_ = true;
  }
}

void ConsoleTerminal::CheckSize() {
  int columns = TextScreen::kColumns, rows = TextScreen::kRows;
  terminal::WindowSize(device_.output_fd, columns, rows);
  if (columns != renderer_.Columns() || rows != renderer_.Rows()) {
    renderer_.SetSize(columns, rows);
    dirty_ = true;
    if (Drawing()) UpdateCrashText();
  }
}

// What a crash leaves on the terminal: its defaults and the cursor below the screen,
// or on its last row when the terminal has no row below it (a line end there would
// scroll the first row away).
void ConsoleTerminal::UpdateCrashText() {
  const int below = std::min(renderer_.VisibleRows() + 1, renderer_.Rows());
  std::string text = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[" + std::to_string(below) + "H";
  terminal::SetCrashText(device_.output_fd, text.data(), text.size());
}

void ConsoleTerminal::Refresh() {
  if (!Drawing()) return;
  CheckSignals();
  if (!dirty_ && screen_.ChangeCount() == drawn_changes_) return;
  const std::string_view frame = renderer_.Frame(screen_);
  drawn_changes_ = screen_.ChangeCount();
  dirty_ = false;
  last_refresh_ms_ = clock_.SteadyMs();
  ever_refreshed_ = true;
  if (!frame.empty()) WriteOut(frame);
}

void ConsoleTerminal::RefreshIfDue() {
  if (!Drawing()) return;
  if (!dirty_ && screen_.ChangeCount() == drawn_changes_) return;
  if (ever_refreshed_ && clock_.SteadyMs() - last_refresh_ms_ < kRefreshIntervalMs) return;
  Refresh();
}

void ConsoleTerminal::Tend() {
  if (++tends_ % kTendsPerDrawingCheck == 0) RefreshIfDue();
  // The sysop's terminal hung up and that is carrier loss: a local session has no
  // one left to serve, or the caller shared the terminal. A caller on a channel of
  // its own keeps the session, which goes on headless.
  if (lost_ && HangupSignalled()) Halt(kHungUpExitCode);
}

void ConsoleTerminal::RepaintAll() {
  renderer_.Invalidate();
  dirty_ = true;
  Refresh();
}

void ConsoleTerminal::Bell() {
  if (!Drawing()) return;
  renderer_.QueueBell();
  dirty_ = true;
  Refresh();
}

void ConsoleTerminal::Notice(std::string_view line) {
  if (Drawing()) {
    Refresh();
    return;
  }
  // Before the session has decided, a notice is a set-up error on its way out: the
  // screen that shows it is drawn once, on the terminal that may be the sysop's.
  bool drawn_here = false;
  if (state_ == State::kUndecided && Usable() && !handed_back_) {
    StartDrawing();
    Refresh();
    drawn_here = Drawing();
  }
  if (error_fd_ < 0) return;
  if (is_caller_channel_ && is_caller_channel_(error_fd_)) return;
  // The screen just drawn shows the line already; written again it would land on it.
  if (drawn_here && SameTerminal(error_fd_)) return;
  WriteError(line);
}

// The line on standard error, CP437 as UTF-8, ended for a terminal in raw mode too.
void ConsoleTerminal::WriteError(std::string_view line) {
  std::string out;
  out.reserve(line.size() * 3 + 2);
  for (char c : line) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      const common::Utf8Glyph& g = common::Cp437Utf8Table()[b];
      out.append(g.bytes.data(), g.length);
    }
  }
  out += terminal::IsTerminal(error_fd_) ? "\r\n" : "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t w = write(error_fd_, out.data() + done, out.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (!(w < 0 && errno == EINTR)) {
      return;
    }
  }
}

// One frame in as few writes as the terminal takes; a terminal that is gone is lost.
void ConsoleTerminal::WriteOut(std::string_view bytes) {
  int waited_ms = 0;
  while (!bytes.empty()) {
    const ssize_t w = write(device_.output_fd, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited_ms < kWriteWaitMs) {
      pollfd p{device_.output_fd, POLLOUT, 0};
      poll(&p, 1, kWritePollMs);
      waited_ms += kWritePollMs;
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      renderer_.Invalidate();  // the terminal shows part of a frame: repaint next time
      dirty_ = true;
    } else {
      Lost();
    }
    return;
  }
}

int ConsoleTerminal::InputDescriptor() const {
  return Usable() && state_ != State::kStopped && !handed_back_ ? device_.input_fd : -1;
}

int ConsoleTerminal::ChildStdioDescriptor() const {
  if (!Usable() || state_ == State::kStopped) return -1;
  // Once the console draws, the session has shown that its terminal is no caller's
  // (a local session, or a port on another channel; a port on this terminal stops
  // the console for good). Before, the port map may still put a caller on it.
  if (state_ == State::kUndecided && is_caller_channel_ && is_caller_channel_(device_.child_fd)) return -1;
  return device_.child_fd;
}

bool ConsoleTerminal::SameTerminal(int fd) const {
  if (device_.Headless()) return false;
  return terminal::SameFile(fd, device_.output_fd) || terminal::SameFile(fd, device_.input_fd);
}

void ConsoleTerminal::Lost() {
  lost_ = true;
  terminal::SetCrashText(-1, nullptr, 0);
}

void InstallConsole(ConsoleTerminal* console) { State().console = console; }
ConsoleTerminal* InstalledConsole() { return State().console; }

}  // namespace platform::console
