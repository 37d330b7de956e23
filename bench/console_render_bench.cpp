// The local screen drawing: a full repaint, a scrolling burst drawn once per line,
// a one-cell change; frame sizes are reported as bytes per frame.
#include <benchmark/benchmark.h>

#include "platform/console/renderer.h"
#include "platform/console/text_screen.h"

namespace {

using platform::TextScreen;
using platform::console::Renderer;

void FillScreen(TextScreen& s) {
  for (int i = 0; i < 25 * 80; ++i) {
    s.SetTextAttr(static_cast<std::uint8_t>(i % 7 + 9));
    s.WriteChar(static_cast<std::uint8_t>(0x20 + i % 200));
  }
}

void BM_FullRepaint(benchmark::State& state) {
  TextScreen s;
  FillScreen(s);
  Renderer r;
  std::size_t bytes = 0;
  for (auto _ : state) {
    r.Invalidate();
    bytes = r.Frame(s).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullRepaint);

// A directory listing scrolling by: each frame follows one new line.
void BM_ScrollingLine(benchmark::State& state) {
  TextScreen s;
  s.SetWindow(1, 1, 80, 24);
  FillScreen(s);
  Renderer r;
  (void)r.Frame(s);
  std::size_t bytes = 0, frames = 0;
  char line[] = "COMMAND  COM        54,645 05-31-94   6:22a  0000\r\n";
  for (auto _ : state) {
    for (int i = 48; i >= 45 && ++line[i] > '9'; --i) line[i] = '0';  // each line differs
    s.Write(line);
    bytes += r.Frame(s).size();
    ++frames;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_ScrollingLine);

void BM_OneCellChange(benchmark::State& state) {
  TextScreen s;
  FillScreen(s);
  Renderer r;
  (void)r.Frame(s);
  std::size_t bytes = 0;
  std::uint8_t c = 'a';
  for (auto _ : state) {
    s.GotoXY(40, 12);
    s.WriteChar(c = static_cast<std::uint8_t>(c == 'z' ? 'a' : c + 1));
    bytes = r.Frame(s).size();
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneCellChange);

}  // namespace

BENCHMARK_MAIN();
