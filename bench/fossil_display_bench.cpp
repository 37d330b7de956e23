// A 10 MB ANSI-coloured file shown through ShowTextFile to a caller on a Unix
// socket pair, through the real FOSSIL driver: bytes per second at the caller,
// beside libvterm's own speed parsing the same bytes onto an 80 x 25 screen (what
// the caller's terminal has to do with them), and the door's system calls per MB
// during the display, counted by strace attached to this process (the caller's
// reader runs in a child process, so only the door's calls are counted). The
// cpu figures are the same speeds by processor time (the door's thread from the
// display's start until its last byte is handed on, libvterm's thread while it
// parses), which a loaded machine moves far less than the wall clock. Headless
// (console:0) and with the sysop's console on a pty (console:1), side by side: the
// console draws the screen model with the real clock and tests the pty's keyboard
// before every byte, as in the real door; a thread of this process reads the pty.
// Beside it: a paged display whose caller answers every More prompt at once, timed
// from each answer to the next page, and the 10 MB display from memory for callgrind.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/idle_door_runner.h"
#include "bench/vterm_parse.h"
#include "door/session/door_session.h"
#include "door/terminal/text_display.h"
#include "host/fossil.h"
#include "platform/interrupts.h"
#include "platform/clock.h"
#include "platform/console/console_terminal.h"
#include "platform/console/local_console.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/fossil/fossil_driver.h"
#include "platform/machine.h"
#include "testing/memory_machine.h"
#include "testing/temp_drive.h"

namespace {

constexpr std::size_t kFileBytes = 10u * 1024u * 1024u;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kRuns = 3;
constexpr std::size_t kPagedBytes = 2u * 1024u * 1024u;
constexpr std::string_view kMorePrompt = "Press enter to continue...";

// ANSI art as BBS callers see it: colour changes, CP437 blocks and shades, text.
std::string AnsiArt() {
  std::string art;
  const char* colours[] = {"\x1b[0;31m", "\x1b[1;33m", "\x1b[0;32;44m", "\x1b[1;36m", "\x1b[0;35m", "\x1b[1;37;41m"};
  for (int line = 0; art.size() < kFileBytes; ++line) {
    for (int i = 0; i < 6; ++i) {
      art += colours[(line + i) % 6];
      art += "\xDB\xDB\xB2\xB1\xB0 Vorlask ";
    }
    art += "\x1b[0m\r\n";
  }
  return art;
}

// A paged listing's lines: 79 columns each in seven colours, coloured again for
// every change, up to bytes.
std::string ColouredLines(std::size_t bytes) {
  const char* colours[] = {"\x1b[1;31m", "\x1b[0;32m", "\x1b[1;33m", "\x1b[0;34m", "\x1b[1;35m", "\x1b[0;36m", "\x1b[1;37m"};
  constexpr int kColumns = 79;
  constexpr int kChanges = 7;
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    for (int c = 0, column = 0; c < kChanges; ++c) {
      text += colours[(line + c) % kChanges];
      const int width = c + 1 < kChanges ? kColumns / kChanges : kColumns - column;
      for (int i = 0; i < width; ++i) text += static_cast<char>('a' + (line + column + i) % 26);
      column += width;
    }
    text += "\r\n";
  }
  return text;
}

// The art from memory as a display's source.
class MemorySource : public door::TextSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  int NextByte() override { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : kEnd; }
  bool ByteAtHand() const override { return true; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// The sysop's console on a pty, as the real door has it: the console terminal that
// draws the screen model (a thread of this process takes what it draws), the real
// clock and the terminal's keyboard.
struct PtyConsole {
  explicit PtyConsole(platform::TextScreen& screen)
      : path(drain.Open()),
        fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
        terminal(screen, clock, platform::console::ConsoleDevice{fd, fd, fd}, -1),
        keyboard(terminal, clock) {
    platform::console::InstallConsole(&terminal);
    terminal.StartDrawing();
    terminal.TakeOver();
  }
  ~PtyConsole() {
    terminal.Finish();
    platform::console::InstallConsole(nullptr);
    drain.Stop();
    if (fd >= 0) close(fd);
  }
  idle_runner::ConsoleDrain drain;
  std::string path;
  int fd;
  platform::SystemClock clock;
  platform::console::ConsoleTerminal terminal;
  platform::console::TerminalKeyboard keyboard;
};

// The caller in a child process on the far end of a socket pair (DisplayDoor::Read):
// fd is this process's end; Finish closes it and takes the caller's counts.
struct CallerProcess {
  int fd = -1;
  int counts = -1;
  pid_t pid = -1;

  // Starts the caller; false when the pipe for its counts cannot be made.
  bool Start(void (*read_all)(int, int)) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      read_all(fds[1], pipe_fds[1]);
      _exit(0);
    }
    close(fds[1]);
    close(pipe_fds[1]);
    fd = fds[0];
    counts = pipe_fds[0];
    return true;
  }

  // Closes this end and waits for the caller: the bytes it got and, when asked, its
  // turns' microseconds.
  std::size_t Finish(std::vector<double>* turns) {
    close(fd);
    std::size_t received = 0;
    if (read(counts, &received, sizeof received) < 0) received = 0;
    std::size_t turn_count = 0;
    if (read(counts, &turn_count, sizeof turn_count) == sizeof turn_count && turns) {
      turns->resize(turn_count);
      if (turn_count > 0 && read(counts, turns->data(), turn_count * sizeof(double)) < 0) turns->clear();
    }
    close(counts);
    waitpid(pid, nullptr, 0);
    return received;
  }
};

// The door's side in this process: the in-memory machine (or, with a console, the
// sysop's pty), drive C: holding the file, and a remote ANSI session on COM1, the
// door's end of the socket pair.
struct DisplayDoor {
  vorlask_testing::MemoryMachine machine;
  std::unique_ptr<PtyConsole> console;
  vorlask_testing::TempDrive drive{"vorlask-display-bench"};
  std::filesystem::path dir = drive.Root();
  std::string art = AnsiArt();
  std::string lines = ColouredLines(kPagedBytes);

  explicit DisplayDoor(bool with_console) {
    machine.Install();
    machine.Fresh();
    if (with_console) {
      console = std::make_unique<PtyConsole>(machine.screen);
      platform::Machine& m = platform::GetMachine();
      m.keyboard = &console->keyboard;
      m.clock = &console->clock;
    }
    std::filesystem::current_path(dir);
    std::ofstream(dir / "art.ans", std::ios::binary) << art;
    std::ofstream(dir / "lines.ans", std::ios::binary) << lines;
    std::string error;
    platform::dos::InitDrives("C=" + dir.string(), error);
  }
  ~DisplayDoor() { std::filesystem::current_path(std::filesystem::temp_directory_path()); }

  // Shows the file to a reader process on the other end; seconds taken until the
  // reader has every byte, the bytes it got, and the processor seconds this thread
  // spent on the display.
  double Show(std::size_t& received, bool trace, long& system_calls, double& cpu_seconds) {
    return ShowFile("ART.ANS", false, received, trace, system_calls, cpu_seconds, nullptr);
  }

  // Shows name (paged or not; with no name the art from memory) to a reader
  // process, which answers every More prompt at once when paging; with turns, the
  // reader's times from each answer to the next page's first text, in microseconds.
  double ShowFile(const char* name, bool paging, std::size_t& received, bool trace, long& system_calls,
                  double& cpu_seconds, std::vector<double>* turns) {
    CallerProcess caller;
    if (!caller.Start(Read)) return -1;
    std::string error;
    platform::fossil::InstallDriver("COM1=fd:" + std::to_string(caller.fd) + ",raw", error);
    door::session = door::DoorSession{};
    door::session.AnsiEnabled = true;
    door::session.AnsiForeground = 15;
    door::session.CurrentForeground = 7;
    door::session.MorePromptText = kMorePrompt;
    door::session.InactivityMinutes = 10;
    host::FossilInit(door::session.ComPort, door::session.BaudRate);

    pid_t tracer = trace ? StartTracer() : -1;
    const double t0 = idle_runner::NowSeconds();
    const double cpu0 = bench_support::ThreadCpuSeconds();
    if (name != nullptr) {
      door::ShowTextFile(name, paging);
    } else {
      MemorySource source(art);
      door::ShowTextSource(source, paging);
    }
    host::FossilFlushOutput(door::session.ComPort);
    cpu_seconds = bench_support::ThreadCpuSeconds() - cpu0;
    if (tracer > 0) system_calls = StopTracer(tracer);
    host::FossilDeinit(door::session.ComPort);
    platform::fossil::ShutdownDriver();
    received = caller.Finish(turns);
    return idle_runner::NowSeconds() - t0;
  }

  // Whether a byte is the text of a page's line, not of the prompt's erasing
  // (backspaces, a clear and the colours, whose only small letter is the m).
  static bool IsPageText(char c) { return c >= 'a' && c <= 'z' && c != 'm'; }

  // The caller: reads everything, answers each More prompt with Enter as soon as it
  // has come, and times each answer to the next page's first text; writes the byte
  // count, the number of turns and the turns' microseconds to out.
  static void Read(int fd, int out) {
    std::size_t total = 0;
    std::vector<double> turns;
    std::string tail;
    double answered = -1;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      if (answered >= 0 && std::any_of(buf, buf + n, IsPageText)) {
        turns.push_back((idle_runner::NowSeconds() - answered) * 1e6);
        answered = -1;
      }
      total += static_cast<std::size_t>(n);
      tail.append(buf, static_cast<std::size_t>(n));
      if (tail.size() > kMorePrompt.size()) tail.erase(0, tail.size() - kMorePrompt.size());
      if (tail == kMorePrompt) {
        answered = idle_runner::NowSeconds();
        if (write(fd, "\r", 1) != 1) break;
      }
    }
    std::size_t count = turns.size();
    if (write(out, &total, sizeof total) < 0 || write(out, &count, sizeof count) < 0) return;
    if (count > 0 && write(out, turns.data(), count * sizeof(double)) < 0) return;
  }

  // strace counting this process's system calls; returns once it is attached.
  static pid_t StartTracer() {
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string self = std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      execlp("strace", "strace", "-c", "-o", "/tmp/vorlask-display-strace.txt", "-p", self.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 2000 && TracerPid() == 0; ++i) usleep(1000);
    return TracerPid() != 0 ? pid : -1;
  }
  static int TracerPid() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10));
    return 0;
  }
  // Stops strace; the total count of calls it saw.
  static long StopTracer(pid_t pid) {
    kill(pid, SIGINT);
    waitpid(pid, nullptr, 0);
    std::ifstream f("/tmp/vorlask-display-strace.txt");
    std::string line;
    long total = -1;
    // VORLASK_BENCH_SYSCALLS=1 prints strace's table, as the session benchmarks do.
    const bool show = std::getenv("VORLASK_BENCH_SYSCALLS") != nullptr;
    while (std::getline(f, line)) {
      if (show) std::fprintf(stderr, "%s\n", line.c_str());
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (!w.empty() && w.back() == "total" && w.size() >= 4) total = std::stol(w[3]);
    }
    std::remove("/tmp/vorlask-display-strace.txt");
    return total;
  }
};


void BM_ShowAnsiFileToSocketCaller(benchmark::State& state) {
  DisplayDoor door(state.range(0) != 0);
  const double mib = static_cast<double>(door.art.size()) / kMiB;
  for (auto _ : state) {
    // The best of a few runs each, since other work on the machine only slows them.
    double seconds = 1e9, cpu = 1e9;
    double vterm_seconds = 1e9, vterm_cpu = 1e9;
    long calls = -1;
    for (int run = 0; run < kRuns; ++run) {
      std::size_t received = 0;
      double run_cpu = 0;
      seconds = std::min(seconds, door.Show(received, false, calls, run_cpu));
      cpu = std::min(cpu, run_cpu);
      if (received < door.art.size()) {  // the colours set again at the end come on top
        state.SkipWithError("the caller did not get every byte");
        return;
      }
      double parse_cpu = 0;
      vterm_seconds = std::min(vterm_seconds, bench_support::VtermParse(door.art, &parse_cpu));
      vterm_cpu = std::min(vterm_cpu, parse_cpu);
    }
    std::size_t traced_received = 0;
    double traced_cpu = 0;
    door.Show(traced_received, true, calls, traced_cpu);
    state.counters["door_MiB_per_s"] = mib / seconds;
    state.counters["vterm_MiB_per_s"] = mib / vterm_seconds;
    state.counters["door_cpu_MiB_per_s"] = mib / cpu;
    state.counters["vterm_cpu_MiB_per_s"] = mib / vterm_cpu;
    state.counters["syscalls_per_MiB"] = calls >= 0 ? static_cast<double>(calls) / mib : -1;
  }
}

// A 2 MB file of coloured lines shown paged, every More prompt answered at once by
// the caller: the door's processor time over libvterm's on the same bytes (the
// page stops included), the median and 90th percentile from the caller's answer to
// the next page's first text, and the door's system calls per MB.
void BM_PagedDisplayAnsweredAtOnce(benchmark::State& state) {
  DisplayDoor door(state.range(0) != 0);
  const double mb = static_cast<double>(door.lines.size()) / 1e6;
  for (auto _ : state) {
    double cpu = 1e9, vterm_cpu = 1e9, seconds = 1e9;
    std::vector<double> all_turns;
    long calls = -1;
    for (int run = 0; run < kRuns; ++run) {
      std::size_t received = 0;
      double run_cpu = 0;
      std::vector<double> turns;
      seconds = std::min(seconds, door.ShowFile("LINES.ANS", true, received, false, calls, run_cpu, &turns));
      cpu = std::min(cpu, run_cpu);
      if (received < door.lines.size() || turns.empty()) {
        state.SkipWithError("the caller did not get every page");
        return;
      }
      all_turns.insert(all_turns.end(), turns.begin(), turns.end());
      double parse_cpu = 0;
      bench_support::VtermParse(door.lines, &parse_cpu);
      vterm_cpu = std::min(vterm_cpu, parse_cpu);
    }
    std::size_t traced_received = 0;
    double traced_cpu = 0;
    door.ShowFile("LINES.ANS", true, traced_received, true, calls, traced_cpu, nullptr);
    std::sort(all_turns.begin(), all_turns.end());
    state.counters["door_cpu_per_vterm"] = cpu / vterm_cpu;
    state.counters["door_cpu_ms"] = cpu * 1e3;
    state.counters["vterm_cpu_ms"] = vterm_cpu * 1e3;
    state.counters["display_ms"] = seconds * 1e3;
    state.counters["turn_p50_us"] = all_turns[all_turns.size() / 2];
    state.counters["turn_p90_us"] = all_turns[all_turns.size() * 9 / 10];
    state.counters["turns"] = static_cast<double>(all_turns.size()) / kRuns;
    state.counters["syscalls_per_MB"] = calls >= 0 ? static_cast<double>(calls) / mb : -1;
  }
}

// The floor under the paged display: the same pages (23 of the lines and the More
// prompt each) sent by a bare loop that does nothing but the page's send, a wait
// for the caller's answer and its read, to the same caller, beside libvterm on the
// same bytes. What the door's paged display cannot come under while the caller
// answers every prompt: its processor time and its system calls are these round
// trips' before it has interpreted, shown or paged a byte.
void BM_PagedRoundTripsAlone(benchmark::State& state) {
  constexpr int kPageLines = 23;
  DisplayDoor door(false);
  std::vector<std::string> pages(1);
  int lines_in_page = 0;
  for (std::size_t at = 0; at < door.lines.size();) {
    const std::size_t end = door.lines.find("\r\n", at) + 2;
    pages.back().append(door.lines, at, end - at);
    at = end;
    if (++lines_in_page == kPageLines && at < door.lines.size()) {
      pages.back() += kMorePrompt;
      pages.emplace_back();
      lines_in_page = 0;
    }
  }
  std::string all;
  for (const std::string& page : pages) all += page;
  const double mb = static_cast<double>(door.lines.size()) / 1e6;
  for (auto _ : state) {
    double cpu = 1e9, vterm_cpu = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      CallerProcess caller;
      if (!caller.Start(DisplayDoor::Read)) return;
      const double cpu0 = bench_support::ThreadCpuSeconds();
      for (std::size_t i = 0; i < pages.size(); ++i) {
        if (send(caller.fd, pages[i].data(), pages[i].size(), MSG_NOSIGNAL) < 0) break;
        if (i + 1 == pages.size()) break;
        sigset_t none;
        sigemptyset(&none);
        pollfd p{caller.fd, POLLIN, 0};
        char key = 0;
        if (ppoll(&p, 1, nullptr, &none) <= 0 || read(caller.fd, &key, 1) != 1) break;
      }
      cpu = std::min(cpu, bench_support::ThreadCpuSeconds() - cpu0);
      if (caller.Finish(nullptr) < all.size()) {
        state.SkipWithError("the caller did not get every page");
        return;
      }
      double parse_cpu = 0;
      bench_support::VtermParse(all, &parse_cpu);
      vterm_cpu = std::min(vterm_cpu, parse_cpu);
    }
    state.counters["cpu_per_vterm"] = cpu / vterm_cpu;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["vterm_cpu_ms"] = vterm_cpu * 1e3;
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["syscalls_per_MB"] = static_cast<double>(3 * pages.size() - 2) / mb;
  }
}

// The 10 MB display once from memory, without the DOS layer's file (valgrind does
// not know openat2): the display's path per byte as callgrind counts it, e.g.
// valgrind --tool=callgrind --toggle-collect='door::ShowTextSource*'.
void BM_ShowAnsiFromMemoryOnce(benchmark::State& state) {
  DisplayDoor door(state.range(0) != 0);
  for (auto _ : state) {
    std::size_t received = 0;
    long calls = -1;
    double cpu = 0;
    door.ShowFile(nullptr, false, received, false, calls, cpu, nullptr);
    state.counters["door_cpu_MiB_per_s"] = static_cast<double>(door.art.size()) / kMiB / cpu;
  }
}

// The driver's own part of the display: a status call and a transmit per byte,
// through interrupt 14h, into the socket pair (a reader child takes the bytes).
void BM_DriverStatusAndTransmitPerByte(benchmark::State& state) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  pid_t reader = fork();
  if (reader == 0) {
    close(fds[0]);
    char buf[65536];
    while (read(fds[1], buf, sizeof buf) > 0) {
    }
    _exit(0);
  }
  close(fds[1]);
  std::string error;
  platform::fossil::InstallDriver("COM1=fd:" + std::to_string(fds[0]) + ",raw", error);
  door::session = door::DoorSession{};
  host::FossilInit(door::session.ComPort, door::session.BaudRate);
  std::uint8_t b = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::FossilInputReady(door::session.ComPort));
    platform::Registers r;
    r.set_ah(0x01);
    r.set_al(b++);
    platform::Interrupt(platform::kFossilInterrupt, r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()));
  platform::fossil::ShutdownDriver();
  close(fds[0]);
  waitpid(reader, nullptr, 0);
}

BENCHMARK(BM_DriverStatusAndTransmitPerByte);
BENCHMARK(BM_PagedDisplayAnsweredAtOnce)->ArgName("console")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagedRoundTripsAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowAnsiFromMemoryOnce)->ArgName("console")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowAnsiFileToSocketCaller)->ArgName("console")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
