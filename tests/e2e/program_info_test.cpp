// --help and --version with the real binary: the text on standard output, exit
// code 0, and nothing else: no terminal modes or screen touched, nothing on
// standard error, no file written, whether a terminal is there or not.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/program_info.h"
#include "tests/e2e/harness.h"

namespace {

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Reads both pipes until both are closed.
void Drain(int out_fd, int err_fd, Finished& f) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_pipes = 2;
  char buf[4096];
  while (open_pipes > 0 && poll(fds, 2, 5000) > 0) {
    for (pollfd& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        p.fd = -1;
        --open_pipes;
      } else {
        (p.fd == out_fd ? f.out : f.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
}

// Runs vorlask with no terminal at all (a new session, standard input /dev/null,
// output and errors into pipes) in the given directory.
Finished RunWithoutTerminal(const std::vector<std::string>& args, const std::string& directory) {
  Finished f;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return f;
  e2e::Options options;
  options.args = args;
  options.working_directory = directory;
  options.headless = true;
  options.base_env = {"TERM=xterm"};
  options.descriptors = {{1, out[1]}, {2, err[1]}};
  options.before_exec = [] { setsid(); };
  e2e::Door door;
  const bool started = door.Start(options);
  close(out[1]);
  close(err[1]);
  if (started) Drain(out[0], err[0], f);
  close(out[0]);
  close(err[0]);
  if (started) f.exit_code = door.WaitExit();
  return f;
}

// The text as a terminal shows it: each line feed becomes CR LF (ONLCR).
std::string OnTerminal(std::string_view text) {
  std::string s;
  for (char c : text) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return s;
}

std::string VersionLine() { return "vorlask " + std::string(shell::ProgramVersion()) + "\n"; }

struct InfoCase {
  const char* name;
  std::vector<std::string> args;
  bool help;  // the usage, else the version line
};

class ProgramInfo : public ::testing::TestWithParam<InfoCase> {
 protected:
  std::string Expected() const { return GetParam().help ? std::string(shell::UsageText()) : VersionLine(); }
};

// No terminal, no configuration, no drive map: the text alone, in an empty folder
// that stays empty.
TEST_P(ProgramInfo, AnswersWithoutTerminal) {
  e2e::TempDir dir;
  const Finished f = RunWithoutTerminal(GetParam().args, dir.path());
  EXPECT_EQ(f.exit_code, 0);
  EXPECT_EQ(f.out, Expected());
  EXPECT_EQ(f.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// On the sysop's terminal: exactly the text (no screen clearing, no colours, no
// cursor moves), and the terminal left in its own cooked mode.
TEST_P(ProgramInfo, LeavesTheTerminalAlone) {
  e2e::TempDir dir;
  e2e::Options options;
  options.args = GetParam().args;
  options.working_directory = dir.path();
  e2e::Door door;
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.SysopOutput(), OnTerminal(Expected()));
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

INSTANTIATE_TEST_SUITE_P(Words, ProgramInfo,
                         ::testing::Values(InfoCase{"Help", {"--help"}, true}, InfoCase{"ShortHelp", {"-h"}, true},
                                           InfoCase{"Version", {"--version"}, false},
                                           InfoCase{"VersionAfterSwitches", {"/L", "/N3", "--version"}, false}),
                         [](const ::testing::TestParamInfo<InfoCase>& p) { return p.param.name; });

// The version is the project's, as the build configured it.
TEST(ProgramVersion, IsTheProjectVersion) { EXPECT_EQ(shell::ProgramVersion(), VORLASK_PROJECT_VERSION); }

// The usage names every switch and setting and where the manual is.
TEST(ProgramUsage, NamesSwitchesSettingsAndManual) {
  const std::string usage(shell::UsageText());
  for (const char* word : {"/D<path>", "/N<node>", "/L", "VORLASK_DRIVES", "VORLASK_PORTS", "VORLASK_CONSOLE",
                           "VORLASK_JAIL", "VORLASK_JAIL_NET", "VORLASK_EX", "COMSPEC", "man vorlask"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
