// Placeholder until the terminal renderer lands: a headless console.
#include "platform/console/local_console.h"
#include "platform/machine.h"

namespace platform::console {
void Refresh() {}
void RefreshIfDue() {}
void RepaintAll() {}
int InputDescriptor() { return -1; }
int ChildStdioDescriptor() { return -1; }
bool SameTerminal(int) { return false; }
void StartDrawing() {}
void StopDrawingForGood() {}
bool Drawing() { return false; }
void Notice(std::string_view) {}
void SetCallerChannelTest(std::function<bool(int)>) {}
// Loops until Enter (13), which is neither stored nor echoed.
common::Text ReadLine(std::uint8_t max_length) {
  common::Text line;
  while (true) {
    std::uint8_t k = Keys().ReadKey();
    if (k == 13) break;
    if (k == 8) {
      // With nothing typed, Backspace must not erase what stands before the input.
      if (!line.Empty()) {
        line.RemoveLast();
        // Steps back, blanks the character, then steps back again.
        Screen().Write("\b \b");
      }
      continue;
    }
    // Characters beyond max_length are dropped without an echo; only Enter ends the line.
    if (k >= 32 && line.Length() < max_length) {
      line.Append(k);
      Screen().WriteChar(k);
    }
  }
  return line;
}
}  // namespace platform::console
