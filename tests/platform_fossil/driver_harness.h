// A fixture for the FOSSIL driver: COM1 mapped onto one end of a real socket pair
// whose other end plays the caller, calls at register level through interrupt 14h,
// and short time bounds so that no test waits long.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fossil/fossil_driver.h"
#include "platform/interrupts.h"
#include "tests/support/machine_fixture.h"

namespace fossil_test {

constexpr std::uint16_t kDataReady = 0x0100;
constexpr std::uint16_t kCarrier = 0x0080;

class DriverTest : public testing_support::MachineFixture {
 protected:
  DriverTest();
  ~DriverTest() override;

  // Maps COM1 (plus anything in extra entries) onto the door's end of a new
  // socket pair, e.g. MapCom1(",telnet").
  void MapCom1(const std::string& options = "", const std::string& extra_entries = "");
  // Installs the driver with a whole setting.
  void Install(const std::string& setting);

  platform::Registers Fossil(std::uint8_t function, std::uint8_t al = 0, std::uint16_t port = 0);
  bool Init(std::uint16_t port = 0) { return Fossil(0x04, 0, port).ax == 0x1954; }
  std::uint16_t Status(std::uint16_t port = 0) { return Fossil(0x03, 0, port).ax; }
  // Polls as the door's key wait does: status calls in a row, enough of them for the
  // driver to look at the line (it does not on every call); the last status.
  std::uint16_t PollLine(std::uint16_t port = 0);
  bool Carrier() { return (Status() & kCarrier) != 0; }
  // Function 01h for each byte.
  void Send(std::string_view bytes);
  // Polls with 03h and takes bytes with 02h until count have come or the time is up.
  std::string DoorReceive(std::size_t count, int timeout_ms = 500, std::uint16_t port = 0);
  // Polls with 03h until the carrier is gone or the time is up.
  bool CarrierGoneWithin(int timeout_ms);

  void CallerSend(std::string_view bytes);
  // What reaches the caller until at_least bytes have come or the time is up.
  std::string CallerReceive(std::size_t at_least, int timeout_ms = 500);
  // What has reached the caller right now, without waiting.
  std::string CallerReceiveNow();
  void CallerClose();

  platform::fossil::DriverTimings timings;
  int door_fd = -1;
  int caller_fd = -1;
};

// Milliseconds on the steady clock, to measure how long a call took.
std::int64_t NowMs();
void SleepMs(int ms);

}  // namespace fossil_test
