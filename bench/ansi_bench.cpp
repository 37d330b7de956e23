// Bytes per second through the local ANSI interpreter on the real 80 x 25 model:
// plain text lines, and colour-heavy ANSI art (a colour change every few
// characters, cursor positioning, box-drawing characters).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "testing/memory_machine.h"

namespace {

// The in-memory machine with the door's window and a local session.
struct BenchMachine {
  vorlask_testing::MemoryMachine machine;

  BenchMachine() {
    machine.Install();
    machine.Fresh();
    door::session = door::DoorSession{};
    door::session.LocalMode = true;
    door::session.AnsiEnabled = true;
    door::session.AnsiForeground = 15;
  }
};

// Cuts a byte stream into the texts a writer hands over (at most 255 each).
std::vector<common::Text> Texts(const std::string& bytes) {
  std::vector<common::Text> texts;
  for (std::size_t i = 0; i < bytes.size(); i += common::Text::kMaxLength) {
    texts.emplace_back(std::string_view(bytes).substr(i, common::Text::kMaxLength));
  }
  return texts;
}

std::string PlainText() {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + ".\r\n";
  return s;
}

std::string ColourArt() {
  std::string s;
  const char* colours[] = {"\x1b[0;1;33;44m", "\x1b[0;31m", "\x1b[1;32m", "\x1b[0;36;41m", "\x1b[1;37;40m", "\x1b[35m"};
  for (int row = 1; row <= 24; ++row) {
    s += "\x1b[" + std::to_string(row) + ";1H";
    for (int col = 0; col < 16; ++col) {
      s += colours[(row + col) % 6];
      s += "\xDB\xB2\xB1\xB0";
    }
    s += "\x1b[K";
  }
  s += "\x1b[0m\x1b[2J";
  return s;
}

void Feed(benchmark::State& state, const std::string& bytes) {
  BenchMachine bench;
  const std::vector<common::Text> texts = Texts(bytes);
  for (auto _ : state) {
    for (const common::Text& t : texts) door::AnsiFeed(t);
    benchmark::DoNotOptimize(bench.machine.screen.VideoMemory());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_AnsiFeedPlainText(benchmark::State& state) { Feed(state, PlainText()); }
void BM_AnsiFeedColourArt(benchmark::State& state) { Feed(state, ColourArt()); }

BENCHMARK(BM_AnsiFeedPlainText);
BENCHMARK(BM_AnsiFeedColourArt);

}  // namespace

BENCHMARK_MAIN();
