// Starting host programs (descriptors, signals, exit codes, the end signals
// passed on), the 4B00h run through the drive map, and the capture lock between
// two processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/fossil/fossil_driver.h"
#include "platform/interrupts.h"
#include "platform/os/process.h"
#include "tests/platform_dos/temp_drives.h"

namespace dos = platform::dos;
namespace os = platform::os;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

constexpr const char* kShell = "/bin/sh";

class ProcessTest : public TempDrives {
 protected:
  // Runs sh -c script with stdout into a file; the file's text, the exit code in code.
  std::string RunShell(const std::string& script, int& code, os::SpawnRequest request = {}) {
    const std::string out = (base_ / "out.txt").string();
    request.program = kShell;
    request.args = {"-c", script};
    request.stdout_fd = os::OpenForWriting(out, false);
    EXPECT_GE(request.stdout_fd, 0);
    EXPECT_EQ(os::SpawnAndWait(request, code), 0);
    os::CloseDescriptor(request.stdout_fd);
    return ReadFile(out);
  }
};

TEST_F(ProcessTest, ExitCodesAndStartFailures) {
  int code = -1;
  RunShell("exit 7", code);
  EXPECT_EQ(code, 7);
  RunShell("kill -9 $$", code);
  EXPECT_EQ(code, 128 + 9);

  // A relative program name means the file seen from the door, not from the child's
  // working directory.
  WriteFile(base_ / "quit.sh", "#!/bin/sh\nexit 3\n");
  fs::permissions(base_ / "quit.sh", fs::perms::owner_all);
  os::SpawnRequest relative;
  relative.program = "../quit.sh";
  fs::create_directories(c_root_ / "deep");
  relative.working_directory = (c_root_ / "deep").string();  // ../quit.sh is missing from there
  EXPECT_EQ(os::SpawnAndWait(relative, code), 0);
  EXPECT_EQ(code, 3);

  WriteFile(c_root_ / "plain.txt", "not a program");
  struct Case {
    std::string program;
    std::uint16_t error;
  } cases[] = {
      {(c_root_ / "missing").string(), 2},
      {(c_root_ / "nodir" / "missing").string(), 2},
      {c_root_.string(), 5},
      {(c_root_ / "plain.txt").string(), 5},
  };
  for (const Case& c : cases) {
    os::SpawnRequest request;
    request.program = c.program;
    code = -1;
    EXPECT_EQ(dos::DosErrorFromErrno(os::SpawnAndWait(request, code)), c.error) << c.program;
  }
}

TEST_F(ProcessTest, ChildGetsOnlyTheDescriptorsNamed) {
  WriteFile(base_ / "in.txt", "from stdin\n");
  int read_end = -1, write_end = -1;
  ASSERT_TRUE(os::MakePipe(read_end, write_end));
  const int stray = dup(write_end);  // an inheritable descriptor the child must not get
  ASSERT_GE(stray, 0);
  os::SpawnRequest request;
  request.stdin_fd = os::OpenForReading((base_ / "in.txt").string());
  request.inherited = {{write_end, 5}};
  int code = -1;
  const std::string out =
      RunShell("cat; echo via5 >&5; ls /proc/$$/fd", code, request);
  os::CloseDescriptor(request.stdin_fd);
  os::CloseDescriptor(write_end);
  close(stray);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "from stdin\n0\n1\n2\n5\n");
  char buffer[16] = {};
  EXPECT_EQ(read(read_end, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "via5\n");
  os::CloseDescriptor(read_end);

  // Without streams the child has /dev/null.
  request = {};
  EXPECT_EQ(RunShell("readlink /proc/$$/fd/0; echo x >&2", code, request), "/dev/null\n");
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignalsInTheDoorsGroup) {
  struct sigaction ignore {}, old_int {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old_int);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old_mask);

  int code = -1;
  // exec, so the process that reads its status is the one started (a shell blocks
  // signals for a moment around each fork of its own).
  const std::string out = RunShell("exec grep -E '^(Sig(Blk|Ign)|NSpgid)' /proc/self/status", code);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  EXPECT_NE(out.find("SigBlk:\t0000000000000000"), std::string::npos) << out;
  // Signals 32 and 33 belong to the C library, which refuses to change them; an
  // ignored state there is inherited from whoever started the tests. Every standard
  // signal must be back at its default.
  const std::size_t ign = out.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos) << out;
  const unsigned long long ignored = std::stoull(out.substr(ign + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & 0x7FFFFFFFull, 0ull) << out;
  EXPECT_NE(out.find("NSpgid:\t" + std::to_string(getpgrp())), std::string::npos) << out;
}

// A hang-up arriving while the door waits reaches the child.
TEST_F(ProcessTest, HangupIsPassedOnToTheChild) {
  platform::InstallEndSignals();
  platform::ResetEndSignals();
  int ready_read = -1, ready_write = -1;
  ASSERT_TRUE(os::MakePipe(ready_read, ready_write));
  std::thread hang_up([ready_read] {
    pollfd p{ready_read, POLLIN, 0};
    if (poll(&p, 1, 5000) == 1) kill(getpid(), SIGHUP);
  });
  os::SpawnRequest request;
  request.program = kShell;
  request.args = {"-c", "echo ready >&3; exec sleep 10"};
  request.inherited = {{ready_write, 3}};
  int code = -1;
  EXPECT_EQ(os::SpawnAndWait(request, code), 0);
  hang_up.join();
  EXPECT_EQ(code, 128 + SIGHUP);
  EXPECT_TRUE(platform::HangupSignalled());
  platform::ResetEndSignals();
  os::CloseDescriptor(ready_read);
  os::CloseDescriptor(ready_write);
}

// A program of its own group: what it leaves running ends with it, and a hang-up
// ends the whole group, killing after the grace what ignores the hang-up.
class GroupTest : public ProcessTest {
 protected:
  // Runs sh -c script as a group leader; the script writes to descriptor 3, which
  // hung_up, when set, watches: the caller is gone once anything arrives there.
  int RunGroup(const std::string& script, bool hang_up_when_written) {
    EXPECT_TRUE(os::MakePipe(report_read_, report_write_));
    os::SpawnRequest request;
    request.program = kShell;
    request.args = {"-c", script};
    request.inherited = {{report_write_, 3}};
    request.own_group = true;
    if (hang_up_when_written) {
      request.hung_up = [this] {
        pollfd p{report_read_, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
      };
    }
    int code = -1;
    EXPECT_EQ(os::SpawnAndWait(request, code), 0);
    os::CloseDescriptor(report_write_);
    return code;
  }

  // The process ids the script wrote, one a line.
  std::vector<pid_t> ReportedPids() {
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(report_read_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    std::vector<pid_t> pids;
    std::istringstream lines(text);
    for (long pid; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
  }

  // Whether a process is gone (this process adopted and reaped it).
  static bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

  void TearDown() override {
    os::CloseDescriptor(report_read_);
    ProcessTest::TearDown();
  }

  int report_read_ = -1;
  int report_write_ = -1;
};

TEST_F(GroupTest, WhatTheProgramLeftRunningEndsWithIt) {
  EXPECT_EQ(RunGroup("sleep 30 & echo $! >&3; exit 4", false), 4);
  const std::vector<pid_t> pids = ReportedPids();
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_TRUE(Gone(pids[0])) << "the background sleep outlived its program";
}

TEST_F(GroupTest, AHangUpEndsTheGroupAndKillsWhatIgnoresIt) {
  // The shell and its sleep ignore SIGHUP and SIGTERM: only the kill after the grace ends them.
  const int code = RunGroup("trap '' HUP TERM; sleep 30 & echo $$ $! >&3; wait; wait", true);
  EXPECT_EQ(code, 128 + SIGKILL);
  const std::vector<pid_t> pids = ReportedPids();
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_TRUE(Gone(pids[0]));
  EXPECT_TRUE(Gone(pids[1])) << "the sleep outlived its group";
}

TEST_F(ProcessTest, RunProgramPassesTheDoorsDirectories) {
  fs::create_directories(c_root_ / "doors");
  fs::create_directories(d_root_ / "files");
  ASSERT_EQ(dos::SetCurrentDirectory("D:\\FILES"), dos::kOk);
  ASSERT_EQ(dos::ChangeDirectory("C:\\DOORS"), dos::kOk);
  setenv("VORLASK_FROM_PARENT", "kept", 1);
  setenv("VORLASK_PORTS", "*=stdio", 1);  // the door's own map means nothing to the child

  int code = -1;
  EXPECT_EQ(dos::RunProgram(kShell, "-c env>env.txt", code), dos::kOk);
  EXPECT_EQ(code, 0);
  unsetenv("VORLASK_FROM_PARENT");
  unsetenv("VORLASK_PORTS");
  std::vector<std::string> env;
  std::istringstream lines(ReadFile(c_root_ / "doors" / "env.txt"));  // written in the door's directory
  for (std::string line; std::getline(lines, line);) env.push_back(line);
  auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
  EXPECT_TRUE(has("VORLASK_DRIVES=C=" + c_root_.string() + ";D=" + d_root_.string()));
  EXPECT_TRUE(has("VORLASK_CURDRIVE=C"));
  EXPECT_TRUE(has("VORLASK_CURDIR_C=\\doors"));
  EXPECT_TRUE(has("VORLASK_CURDIR_D=\\files"));
  EXPECT_TRUE(has("VORLASK_FROM_PARENT=kept"));
  EXPECT_TRUE(std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("VORLASK_PORTS=", 0) == 0; }));
}

// PWD names the folder the program runs in: a program that is no shell (which
// would set PWD itself) takes it as given, and the door's own folder may lie
// outside every drive.
TEST_F(ProcessTest, RunProgramSetsPwdToTheProgramsFolder) {
  fs::create_directories(c_root_ / "doors");
  ASSERT_EQ(dos::ChangeDirectory("C:\\DOORS"), dos::kOk);
  const char* own = std::getenv("PWD");
  const std::string door_pwd = own != nullptr ? own : "";
  setenv("PWD", "/the/doors/own/folder", 1);
  int code = -1;
  EXPECT_EQ(dos::RunProgram("/usr/bin/awk", R"(BEGIN{print(ENVIRON["PWD"])>"pwd.txt"})", code), dos::kOk);
  EXPECT_EQ(code, 0);
  setenv("PWD", door_pwd.c_str(), 1);
  EXPECT_EQ(ReadFile(c_root_ / "doors" / "pwd.txt"), (c_root_ / "doors").string() + "\n");
}

TEST_F(ProcessTest, RunProgramFindsItThroughTheDriveMapAndPassesTheTailAsWords) {
  WriteFile(c_root_ / "bin" / "args.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > args.txt\n");
  fs::permissions(c_root_ / "bin" / "args.sh", fs::perms::owner_all);
  int code = -1;
  const std::string tail = "one  two " + std::string(112, 'a') + " bbbbbbbbbb";  // the 126th character falls in the last word
  ASSERT_EQ(dos::RunProgram("C:\\BIN\\ARGS.SH", common::Text(tail), code), dos::kOk);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(c_root_ / "args.txt"), "[one]\n[two]\n[" + std::string(112, 'a') + "]\n[bbbb]\n");

  struct Case {
    const char* path;
    std::uint16_t error;
  } cases[] = {{"", dos::kFileNotFound},
               {"C:\\BIN\\NOPE.EXE", dos::kFileNotFound},
               {"C:\\NOWHERE\\NOPE.EXE", dos::kPathNotFound},
               {"C:\\BIN", dos::kAccessDenied},
               {"Q:\\X.EXE", dos::kInvalidDrive}};
  for (const Case& c : cases) EXPECT_EQ(dos::RunProgram(c.path, "", code), c.error) << c.path;
}

// A port released by function 05h reaches the child as descriptor 3, named in its
// VORLASK_PORTS.
TEST_F(ProcessTest, RunProgramHandsReleasedPortsToTheChild) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::string error;
  ASSERT_TRUE(platform::fossil::InstallDriver("COM1=fd:" + std::to_string(pair[0]) + ",raw", error)) << error;
  platform::Registers r;
  r.ax = 0x0400;  // initialise port 0 (COM1)
  platform::Interrupt(platform::kFossilInterrupt, r);
  r = {};
  r.ax = 0x0500;  // release it for the child
  platform::Interrupt(platform::kFossilInterrupt, r);
  WriteFile(c_root_ / "talk.sh", "#!/bin/sh\necho \"$VORLASK_PORTS\" > ports.txt\nprintf hello >&3\n");
  fs::permissions(c_root_ / "talk.sh", fs::perms::owner_all);

  int code = -1;
  ASSERT_EQ(dos::RunProgram("TALK.SH", "", code), dos::kOk);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(c_root_ / "ports.txt"), "COM1=fd:3,raw\n");
  char got[8] = {};
  EXPECT_EQ(recv(pair[1], got, sizeof got, MSG_DONTWAIT), 5);
  EXPECT_STREQ(got, "hello");
  close(pair[0]);
  close(pair[1]);
}


}  // namespace
