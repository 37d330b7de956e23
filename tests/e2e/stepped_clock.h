// A remote session whose wall clock the test steps: the door runs with the wall-clock
// shim preloaded (vorlask_wall_clock_shim.so, an offset read from a file at every
// reading of the real-time clock) in the zone Europe/Berlin, and the test reads the
// minutes left from the status row of the sysop's screen. The fixture of the
// clock-step tests and of the clock-step soak run.
#pragma once

#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/remote_session.h"
#include "tests/support/vterm_screen.h"

namespace e2e {

class SteppedClockSession : public RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    offset_file_ = offsets_.path() + "/wall_offset";
    WriteOffset(0);
    options.env["LD_PRELOAD"] = BuildDir() + "/vorlask_wall_clock_shim.so";
    options.env["VORLASK_TEST_WALL_OFFSET"] = offset_file_;
    options.env["TZ"] = "Europe/Berlin";
#if defined(__SANITIZE_ADDRESS__)
    // The shim comes before the sanitizer's runtime in the door's libraries.
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
  }

  // Steps the door's wall clock by seconds, back when negative.
  void StepWallClock(long seconds) { WriteOffset(offset_ + seconds); }
  // Sets the door's wall clock to a moment given in UTC.
  void SetWallClock(int year, int month, int day, int hour, int minute, int second) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    WriteOffset(static_cast<long>(timegm(&utc) - ::time(nullptr)));
  }

  // Wakes an idle door without a key (a resize of the sysop's window), so it looks at
  // its clock and its limits at once instead of at its next timed event.
  void WakeDoor() {
    door.Signal(SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Wakes the door every 100 ms for a while, as real time runs on.
  void WakeDoorFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) WakeDoor();
  }

  // The minutes left the status row shows now; -1 when it shows none.
  int MinutesShown() {
    FeedSysopScreen();
    const std::string row = sysop_screen_.Row(25);
    const std::size_t at = row.find("Time Left:");
    if (at == std::string::npos) return -1;
    return std::atoi(row.c_str() + at + 10);
  }

  // The caller runs VER and gets the prompt again: the session goes on.
  bool CallerStillServed() {
    FeedSysopScreen();
    const std::size_t prompts = Count(door.CallerOutput(), kDoorPrompt);
    door.CallerType("ver\r");
    for (int i = 0; i < 50; ++i) {
      door.WaitCaller("\x01", Door::Duration(100));  // reads what came meanwhile
      if (Count(door.CallerOutput(), kDoorPrompt) > prompts) return true;
      if (!door.Running()) return false;
    }
    return false;
  }

  // The session has not ended by inactivity or by its time.
  void ExpectNoEnding() {
    EXPECT_TRUE(door.Running());
    EXPECT_EQ(door.CallerOutput().find("No activity"), std::string::npos) << door.CallerOutput();
    EXPECT_EQ(door.SysopOutput().find("You ran out of time!"), std::string::npos);
  }

 private:
  // The offset file, written whole and renamed into place so no reading sees half.
  void WriteOffset(long seconds) {
    offset_ = seconds;
    const std::string next = offset_file_ + ".new";
    std::ofstream(next) << seconds << "\n";
    std::rename(next.c_str(), offset_file_.c_str());
  }
  // Everything the sysop's terminal has received, drawn once on its screen.
  void FeedSysopScreen() {
    const std::string& out = door.SysopOutput();
    if (out.size() > fed_) sysop_screen_.Feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  TempDir offsets_;
  std::string offset_file_;
  long offset_ = 0;
  testing_support::CallerScreen sysop_screen_{testing_support::CallerScreen::Encoding::kUtf8};
  std::size_t fed_ = 0;
};

}  // namespace e2e
