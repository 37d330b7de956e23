// The FOSSIL driver stand-in behind interrupt 14h.
#pragma once

#include <string>
#include <string_view>

namespace platform::fossil {

// Reads the port map (a VORLASK_PORTS setting; empty means every port on standard
// input/output) and installs the interrupt 14h handler. False, with a message
// naming the setting, for a bad entry.
bool InstallDriver(std::string_view ports_setting, std::string& error);
// Pushes out pending output and gives up after a few seconds without carrier (exit).
void ShutdownDriver();

// The driver's time bounds. The defaults serve a real node; tests shorten them.
struct DriverTimings {
  // Longest wait of an idle release; kUntilDue: until the start of the second the
  // program's next timed event (the minutes left, the inactivity limit, the time
  // limit) is due in.
  static constexpr int kUntilDue = -1;
  int idle_wait_ms = kUntilDue;
  int answer_wait_us = 1000;    // after output that ends in a key wait: longest wait for the caller's answer
  int send_timeout_ms = 30000;  // a transmit that makes no progress this long: the carrier is gone
  int flush_bound_ms = 3000;    // function 08h, 05h and the exit flush give up after this long without progress
};
void SetDriverTimings(const DriverTimings& timings);
const DriverTimings& Timings();

}  // namespace platform::fossil
