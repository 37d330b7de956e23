// xterm.js as a caller terminal: the bytes go to its script through a file, the
// screen comes back on its standard output.
#include "tests/e2e/xterm_screen.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/harness.h"

namespace e2e {

namespace {

// Where the npm packages lie and the script that drives the terminal.
std::string ModulesDir() { return BuildDir() + "/xterm-caller/node_modules"; }
std::string ScriptPath() { return std::string(VORLASK_SOURCE_DIR) + "/tests/e2e/xterm/screen.js"; }

// A command's standard output, or none when it failed.
std::optional<std::string> OutputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace

bool XtermAvailable(std::string& why_not) {
  if (!std::filesystem::exists(ModulesDir() + "/@xterm/headless")) {
    why_not = "xterm.js is not installed in the build (scripts/npm_deps.sh " + BuildDir() + ")";
    return false;
  }
  if (!OutputOf("node --version > /dev/null 2>&1")) {
    why_not = "node is not installed";
    return false;
  }
  return true;
}

std::optional<XtermScreen> ShowOnXterm(const std::string& bytes, int columns, int rows) {
  TempDir folder;
  const std::string input = folder.path() + "/caller.bin";
  std::ofstream(input, std::ios::binary) << bytes;
  const std::optional<std::string> out = OutputOf("NODE_PATH='" + ModulesDir() + "' node '" + ScriptPath() + "' " +
                                                  std::to_string(columns) + " " + std::to_string(rows) + " < '" +
                                                  input + "'");
  if (!out) return std::nullopt;
  XtermScreen screen;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("cursor ", 0) == 0) {
      std::istringstream(line.substr(7)) >> screen.cursor_column >> screen.cursor_row;
    } else {
      screen.rows.push_back(line);
    }
  }
  if (static_cast<int>(screen.rows.size()) != rows) return std::nullopt;
  return screen;
}

}  // namespace e2e
