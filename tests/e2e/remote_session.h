// A remote session with the real binary: the caller on a socket pair (descriptor 3
// in the port map), the sysop on a pty, drive C a temporary directory with the door
// in C:\DOORS and the drop file in C:\NODE1. The fixture of the fault, hostile-caller
// and hostile-name tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

inline constexpr const char* kHungUpMessage = "User Hung up!  Returning to BBS!";
inline constexpr const char* kDoorPrompt = "C:\\DOORS>";
// A generous bound on the door's resident memory: its buffers are fixed and small
// (under 4 MiB seen; under 25 MiB with the address sanitizer, whose shadow memory and
// quarantine count too).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kMemoryBoundKiB = 256 * 1024;
#else
inline constexpr long kMemoryBoundKiB = 64 * 1024;
#endif

class RemoteSession : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Write("DOORS/vorlask.cfg", CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
    drive.Write("NODE1/door.sys", DoorSys("Jane Caller", 30));
    options.working_directory = drive.path() + "/DOORS";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path();
    options.caller = Caller::kSocketPair;
    options.args = {"/D\\NODE1"};
  }

  // Starts the door and waits for the caller's first prompt.
  void LogOn() {
    ASSERT_TRUE(door.Start(options));
    ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  }

  // The caller types a line; true once the prompt has come back after it.
  bool CallerCommand(const std::string& line, const std::string& prompt = kDoorPrompt,
                     Door::Duration timeout = Door::Duration(5000)) {
    door.ForgetOutput();
    door.CallerType(line + "\r");
    return door.WaitCaller(prompt, timeout);
  }

  // Waits until the caller has received text at or after offset from.
  bool WaitAfter(const std::string& text, std::size_t from, Door::Duration timeout = Door::Duration(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (door.CallerOutput().find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !door.Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The capture files of DIR found anywhere on the drive.
  std::vector<std::string> CaptureFilesLeft() const {
    std::vector<std::string> left;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(drive.path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name == "vorlask.tmp" || name == "vorlask.tm1") left.push_back(it->path().string());
    }
    return left;
  }

  // After the door has ended with code: the sysop alone was told of a hang-up (when
  // hung_up), no capture file is left, the sysop's terminal is back in its own modes,
  // nothing the door started is still running and nothing holds the caller's channel.
  void ExpectCleanEnd(int code, int expected_code, bool hung_up) {
    door.CallerReadsAgain();
    EXPECT_EQ(code, expected_code);
    if (hung_up) {
      EXPECT_NE(door.SysopOutput().find(kHungUpMessage), std::string::npos) << "the sysop is told of the hang-up";
    }
    EXPECT_EQ(door.CallerOutput().find(kHungUpMessage), std::string::npos) << "the caller is never told";
    EXPECT_EQ(CaptureFilesLeft(), std::vector<std::string>());
    EXPECT_TRUE(door.SysopTerminalIsCanonical());
    EXPECT_TRUE(door.NoProcessLeft()) << "a process the door started is still running";
    EXPECT_FALSE(door.CallerChannelHeld()) << "the caller is still connected to some process";
  }

  // After hostile input: the door either still answers a command, and then ends on
  // EXIT, or has ended by itself; either way cleanly and with bounded memory.
  void ExpectGoesOnOrEndsCleanly(Door::Duration timeout) {
    if (door.Running()) {
      door.ForgetOutput();
      // ESC ends a chat, Enter a half-typed line; then a command that must be answered.
      door.CallerType("\x1b\r");
      door.CallerType("ver\r");
      const bool answered = door.WaitCaller("Vorlask v1.0", timeout);
      if (door.Running()) {
        EXPECT_TRUE(answered) << "the door neither answers nor ends";
        door.CallerType("exit\r");
      }
    }
    const int code = door.WaitExit(timeout);
    std::printf("peak memory of the door: %ld KiB\n", door.PeakMemoryKiB());
    EXPECT_LT(door.PeakMemoryKiB(), kMemoryBoundKiB);
    ExpectCleanEnd(code, 0, false);
  }

  TempDir drive;
  Options options;
  Door door;
};

// Writes count empty files f0000.txt... into a folder of the drive; with a padding,
// each name is followed by that many "x" (a long name, listed after its alias).
inline void FillDirectory(const TempDir& drive, const std::string& folder, int count, std::size_t padding = 0) {
  drive.MakeDir(folder);
  const std::string pad(padding, 'x');
  for (int i = 0; i < count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "/f%04d", i);
    std::ofstream(drive.path() + "/" + folder + name + pad + ".txt");
  }
}

// Makes a host file executable (a program or script for EX and COMSPEC).
inline void MakeExecutable(const std::string& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
}

// Waits until test holds; false at the timeout.
template <typename Test>
bool WaitUntil(Test test, Door::Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!test()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits until a file of the drive appears (a program's sign that it runs).
inline bool WaitForFile(const TempDir& drive, const std::string& relative, Door::Duration timeout) {
  return WaitUntil([&] { return drive.Exists(relative); }, timeout);
}

// Waits until a file of the drive holds something: a program's process number, which a
// shell's "echo $$ > file" writes only after it has made the file.
inline bool WaitForFileContents(const TempDir& drive, const std::string& relative, Door::Duration timeout) {
  return WaitUntil([&] { return drive.Exists(relative) && !drive.Read(relative).empty(); }, timeout);
}

}  // namespace e2e
