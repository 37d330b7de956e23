// The local console's terminal: where the screen model is drawn and local keys come
// from, or nothing (headless). It decides when drawing starts and stops, keeps the
// terminal's modes, and writes the local-only notices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console/renderer.h"
#include "platform/console/text_screen.h"

namespace platform::console {

// The terminal the console uses: descriptors for its input, its output and a
// launched program's standard streams; all -1 when headless.
struct ConsoleDevice {
  int input_fd = -1;
  int output_fd = -1;
  int child_fd = -1;  // read-write, for a launched program's standard streams
  bool Headless() const { return output_fd < 0; }
};

// Chooses the device from a VORLASK_CONSOLE setting: "tty" (standard input/output),
// "none" (headless), a terminal device path, or empty (tty when standard input and
// output are terminals, else headless). False with a message naming the setting.
bool ChooseConsoleDevice(std::string_view setting, ConsoleDevice& device, std::string& error);

class ConsoleTerminal {
 public:
  // Drawing happens at most this often in a burst of output (RefreshIfDue).
  static constexpr std::uint64_t kRefreshIntervalMs = 40;
  // A display tests for a key before every byte, with a Tend before each test: only
  // every this many calls reads the clock to see whether a drawing is due.
  static constexpr std::uint32_t kTendsPerDrawingCheck = 64;

  // error_fd is standard error, where notices go when nothing is drawn.
  ConsoleTerminal(TextScreen& screen, Clock& clock, ConsoleDevice device, int error_fd);
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // At start: the signal handlers and raw mode (when the console is a terminal).
  void Start();
  // Raw mode, the door's handlers and a full repaint, after a launched program.
  void TakeOver();
  // The terminal's own modes, default attributes and a visible cursor, for a
  // launched program; nothing is drawn until TakeOver.
  void HandBack();
  // The end: the last screen stays, the cursor goes below it, modes are restored.
  // Runs once; later calls do nothing.
  void Finish();

  void Refresh();
  void RefreshIfDue();
  // The upkeep between key tests: draws when a drawing is due, looking at the clock
  // only every kTendsPerDrawingCheck calls, and ends the program (exit code 0) on a
  // hang-up signal once the terminal has gone.
  void Tend();
  void RepaintAll();
  void Bell();

  void StartDrawing();
  void StopDrawingForGood();
  bool Drawing() const;
  void Notice(std::string_view line);

  bool Headless() const { return device_.Headless(); }
  int InputDescriptor() const;
  int ChildStdioDescriptor() const;
  bool SameTerminal(int fd) const;
  void SetCallerChannelTest(std::function<bool(int fd)> test) { is_caller_channel_ = std::move(test); }
  // The terminal has gone (end of input, an I/O error, a hang-up): nothing is drawn
  // on it or read from it any more.
  void Lost();
  bool IsLost() const { return lost_; }
  // Whether the terminal may have sent something since the last call: while the
  // kernel signals its input, only after a signal or a note; otherwise always.
  bool InputMayBeWaiting();
  // Someone else's wait (the idle release) saw the terminal ready.
  void NoteInput() { input_noted_ = true; }

 private:
  enum class State : std::uint8_t { kUndecided, kDrawing, kStopped };

  bool Usable() const { return !device_.Headless() && !lost_; }
  void CheckSignals();
  void StopInputSignal();
  void CheckSize();
  void UpdateCrashText();
  void WriteOut(std::string_view bytes);
  void WriteError(std::string_view line);

  TextScreen& screen_;
  Clock& clock_;
  ConsoleDevice device_;
  int error_fd_;
  Renderer renderer_;
  State state_ = State::kUndecided;
  bool lost_ = false;
  bool handed_back_ = false;
  bool raw_ = false;
  bool finished_ = false;
  bool dirty_ = true;  // something beyond the screen's change count needs drawing
  bool input_signal_ = false;  // the kernel raises SIGIO for the terminal's input
  bool input_noted_ = false;
  std::uint64_t drawn_changes_ = 0;
  std::uint64_t last_refresh_ms_ = 0;
  bool ever_refreshed_ = false;
  std::uint32_t tends_ = 0;  // Tend calls, for the drawing's pace
  std::function<bool(int fd)> is_caller_channel_;
};

// The console the platform's console functions serve; none (the default) acts as
// a headless console.
void InstallConsole(ConsoleTerminal* console);
ConsoleTerminal* InstalledConsole();

}  // namespace platform::console
