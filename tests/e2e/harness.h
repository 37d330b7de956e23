// End-to-end harness: the e2e tests' view of the shared door runner
// (testing/door_runner.h), which starts the real vorlask binary with a pty as the
// sysop's terminal and, for remote sessions, a socket pair or a pty as the caller's
// channel, of the shared temporary drive, and of the shared drop-file builders.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "testing/door_runner.h"
#include "testing/drop_files.h"
#include "testing/temp_drive.h"

namespace e2e {

// A temporary directory removed with everything in it when the object goes.
class TempDir : public vorlask_testing::TempDrive {
 public:
  TempDir() : TempDrive("vorlask-e2e") {}
  const std::string& path() const { return RootName(); }
};

using Caller = vorlask_testing::Caller;
using Options = vorlask_testing::DoorOptions;
using Door = vorlask_testing::DoorRunner;

// The directory of the built binaries (VORLASK_BUILD_DIR, set by ctest).
using vorlask_testing::BuildDir;

// The boot-time clock, whose whole seconds the door counts its limits in.
std::chrono::milliseconds BootTime();

// The door's clocks run fast: from its making, a door started with these options runs
// every clock (steady and wall) rate times as fast and waits that many times shorter
// (the preloaded vorlask_fast_clock_shim.so), so a timed rule's whole length passes in
// a fraction of the machine's time; Now reads the boot-time clock as the door does.
class FastClock {
 public:
  FastClock(Options& options, int rate);
  std::chrono::milliseconds Now() const;

 private:
  std::chrono::nanoseconds start_;
  int rate_;
};

// A TCP socket listening on a free loopback port (close-on-exec), with that port;
// -1 when none could be made.
int ListenOnLoopback(int backlog, int& port);

// A DOS text file's lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines);
// The 20 lines of the shared DOOR.SYS the door reads, for a caller on COM1 with the
// given name, minutes and graphics.
std::string DoorSys(const std::string& name, int minutes, const std::string& graphics = "GR",
                    const std::string& port = "COM1:");

}  // namespace e2e
