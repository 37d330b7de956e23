// The 15-line command history: new lines enter at slot 15 and push the others down.
#include "shell/shell.h"

namespace shell {

// Stores a typed line as the newest entry, dropping the oldest; empty lines are not kept.
void AddToHistory(const Text& line) {
  if (line.Empty()) return;
  for (int slot = 1; slot < ShellState::kHistorySlots; ++slot) {
    state.CommandHistory[slot] = state.CommandHistory[slot + 1];
  }
  state.CommandHistory[ShellState::kHistorySlots] = line;
}

}  // namespace shell
