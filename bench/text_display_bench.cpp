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
#include "platform/dos/dos.h"
#include "testing/memory_machine.h"
#include "testing/recording_fossil.h"
#include "testing/temp_drive.h"

namespace {

constexpr std::size_t kFileBytes = 10u * 1024u * 1024u;

// A temporary drive C: holding the file, and a remote session whose caller behind
// interrupt 14h swallows everything and never types.
struct DisplayMachine {
  vorlask_testing::MemoryMachine machine;
  vorlask_testing::RecordingFossil caller;
  vorlask_testing::TempDrive drive{"vorlask-bench"};
  std::filesystem::path dir = drive.Root();

  DisplayMachine() {
    machine.Install();
    machine.Fresh();
    caller.record_calls = false;
    caller.keep_output = false;
    std::filesystem::current_path(dir);
    std::string error;
    platform::dos::InitDrives("C=" + dir.string(), error);
    std::ofstream out(dir / "big.txt", std::ios::binary);
    const std::string line = "\x1b[1;33mA line of a long listing\x1b[0m with some ANSI colour in it, 0123456789\r\n";
    for (std::size_t n = 0; n < kFileBytes; n += line.size()) out << line;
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
  state.counters["caller_bytes"] = static_cast<double>(machine.caller.sent) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ShowTextFile10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
