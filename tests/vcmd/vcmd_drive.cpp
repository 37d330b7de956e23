#include "tests/vcmd/vcmd_drive.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vcmd_test {

namespace fs = std::filesystem;

namespace {

// s as one single-quoted shell word.
std::string Quote(const std::string& s) {
  std::string q = "'";
  // A quote inside closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

TempDrive::TempDrive() : vorlask_testing::TempDrive("vcmd-test") {
  previous_cwd_ = fs::current_path().string();
  fs::current_path(root());
}

// The process leaves the drive before it goes.
TempDrive::~TempDrive() {
  std::error_code ec;
  // The base destructor runs after this body. The error_code form keeps a failed change from
  // throwing out of a destructor.
  fs::current_path(previous_cwd_, ec);
}

namespace {

// The start of a shell command that runs the binary in the drive's root.
std::string Invocation(const TempDrive& drive, const std::string& env) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  std::string binary = std::string(build ? build : ".") + "/vcmd";
  // env stays unquoted so that the shell splits it into separate settings.
  return "cd " + Quote(drive.root()) + " && env VORLASK_DRIVES=" + Quote("C=" + drive.root()) + " " + env + " " +
         Quote(binary);
}

// Runs a shell command; its output and exit code.
RunResult RunShell(const std::string& command) {
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

RunResult RunVcmd(const TempDrive& drive, const std::string& line, const std::string& env) {
  std::string command = Invocation(drive, env) + " /c";
  std::istringstream words(line);
  // Quoting each word keeps the shell from expanding "*.TXT"; runs of blanks between words are
  // lost.
  for (std::string w; words >> w;) command += " " + Quote(w);
  return RunShell(command + " 2>&1 </dev/null");
}

RunResult RunVcmdLimited(const TempDrive& drive, const std::string& line, unsigned long file_size_limit) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  const std::string binary = std::string(build ? build : ".") + "/vcmd";
  const std::string drives = "C=" + drive.root();
  RunResult r;
  int out[2];
  if (pipe(out) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    const rlimit limit{file_size_limit, file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || chdir(drive.root().c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across exec, as the limit does.
    signal(SIGXFSZ, SIG_IGN);
    setenv("VORLASK_DRIVES", drives.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), "/c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent holds a write end, the read loop below would never see the end of the pipe.
  close(out[1]);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

RunResult RunVcmdWithInput(const TempDrive& drive, const std::string& line, const std::string& input) {
  std::string command = Invocation(drive, "") + " /c";
  std::istringstream words(line);
  for (std::string w; words >> w;) command += " " + Quote(w);
  // The "%s" format passes percent signs and backslashes in input unchanged. The exit code is that
  // of the pipeline's last part, the vcmd run.
  return RunShell("printf '%s' " + Quote(input) + " | { " + command + "; } 2>&1");
}

int StartVcmd(const TempDrive& drive, const std::string& line, int stdout_fd, int stderr_fd) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  std::string binary = std::string(build ? build : ".") + "/vcmd";
  std::string drives = "C=" + drive.root();
  pid_t pid = fork();
  if (pid == 0) {
    if (stdout_fd >= 0) dup2(stdout_fd, 1);
    if (stderr_fd >= 0) dup2(stderr_fd, 2);
    if (chdir(drive.root().c_str()) != 0) _exit(126);
    setenv("VORLASK_DRIVES", drives.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), "/c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

RunResult RunVcmdTraced(const TempDrive& drive, const std::string& line, const std::string& calls,
                        const std::string& trace_file) {
  // env, which sets the drives, runs strace, which runs vcmd. A sanitizer build's
  // leak check cannot work under ptrace and would fail the run.
  return RunVcmd(drive, line, "LSAN_OPTIONS=detect_leaks=0 strace -qq -e trace=" + calls + " -o " + Quote(trace_file));
}

bool StraceWorks() { return RunShell("strace -qq -o /dev/null true 2>/dev/null").code == 0; }

RunResult RunVcmdInteractive(const TempDrive& drive, const std::string& input) {
  // The shell opens input after the cd, which makes it relative to the root.
  return RunShell(Invocation(drive, "") + " 2>&1 <" + Quote(input));
}

}  // namespace vcmd_test
