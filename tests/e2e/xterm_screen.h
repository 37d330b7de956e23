// xterm.js (its headless package, run by node) as a second caller terminal beside
// libvterm: the caller's bytes shown on a terminal of a given size, read back as
// rows and the cursor. The package is installed in the build folder by
// scripts/npm_deps.sh; without it (or node) the screen is not available.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct XtermScreen {
  std::vector<std::string> rows;  // from the top, trailing blanks removed
  int cursor_column = 0;          // from 1
  int cursor_row = 0;
};

// Whether xterm.js can be run here; the reason when not.
bool XtermAvailable(std::string& why_not);
// What xterm.js shows of bytes on a terminal of columns x rows; none when it
// could not be run.
std::optional<XtermScreen> ShowOnXterm(const std::string& bytes, int columns, int rows);

}  // namespace e2e
