// ShowTextFile of a 10 MB file, without paging, into a caller that takes every
// byte: the key check before every byte, the caller's copy in runs (block writes),
// the local copy
// through the ANSI interpreter. Reports bytes per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/text_display.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "testing/temp_drive.h"

namespace {

constexpr std::size_t kFileBytes = 10u * 1024u * 1024u;

// A temporary drive C: holding the file, and a remote session whose caller behind
// interrupt 14h swallows everything and never types.
struct DisplayMachine {
  platform::TextScreen screen;
  platform::FakeKeyboard keyboard;
  platform::ManualClock clock;
  platform::RecordingSpeaker speaker;
  std::uint64_t received = 0;
  vorlask_testing::TempDrive drive{"vorlask-bench"};
  std::filesystem::path dir = drive.Root();

  DisplayMachine() {
    platform::Machine& m = platform::GetMachine();
    m.screen = &screen;
    m.keyboard = &keyboard;
    m.clock = &clock;
    m.speaker = &speaker;
    platform::SetInterruptHandler(platform::kFossilInterrupt, [this](platform::Registers& r) {
      if (r.ah() == 0x01) ++received;
      if (r.ah() == 0x19) {
        received += r.cx;  // a block write: all taken
        r.ax = r.cx;
      }
      if (r.ah() == 0x03) r.ax = 0x6088;  // nothing waiting, carrier present
    });
    std::filesystem::current_path(dir);
    std::string error;
    platform::dos::InitDrives("C=" + dir.string(), error);
    std::ofstream out(dir / "big.txt", std::ios::binary);
    const std::string line = "\x1b[1;33mA line of a long listing\x1b[0m with some ANSI colour in it, 0123456789\r\n";
    for (std::size_t n = 0; n < kFileBytes; n += line.size()) out << line;
    screen.SetWindow(1, 1, 80, 24);
    door::session = door::DoorSession{};
    door::session.AnsiEnabled = true;
    door::session.AnsiForeground = 15;
    door::session.CurrentForeground = 7;
  }
  ~DisplayMachine() { std::filesystem::current_path(std::filesystem::temp_directory_path()); }
};

void BM_ShowTextFile10MB(benchmark::State& state) {
  DisplayMachine machine;
  const std::uintmax_t size = std::filesystem::file_size(machine.dir / "big.txt");
  for (auto _ : state) door::ShowTextFile("BIG.TXT", false);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["caller_bytes"] = static_cast<double>(machine.received) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ShowTextFile10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
