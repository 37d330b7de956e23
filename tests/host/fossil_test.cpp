// The door's FOSSIL calls against the recording interrupt 14h driver: which
// functions are raised, in which order, with which registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/fossil.h"
#include "platform/far_buffers.h"
#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;

// Runs each host call against the recording driver in the fixture's fossil member, then compares
// the recorded function numbers and registers. The list grows until ClearCalls, so tests that make
// several checks clear it or count from its start.
class FossilTest : public DoorFixture {
 protected:
  // Tests that compare the whole list without clearing it rely on this start leaving no recorded
  // calls.
  FossilTest() {
    StartRemoteAnsiSession();
  }
  static constexpr host::FossilPort kCom3 = 2;  // every call must name the port it was given
  // The AH values of the calls made so far.
  std::vector<int> Functions() const {
    std::vector<int> f;
    for (const auto& c : fossil.calls) f.push_back(c.function);
    return f;
  }
  void ExpectEveryCallOnPort() const {
    for (const auto& c : fossil.calls) EXPECT_EQ(c.regs.dx, 2) << "function " << int(c.function);
  }
};

TEST_F(FossilTest, InitWithoutDriverMakesOneCallAndSetsNoRate) {
  // 2400 has a rate code in the table below, so the missing 00h call comes from the absent driver
  // and not from the rate.
  fossil.present = false;
  EXPECT_FALSE(host::FossilInit(kCom3, 2400));
  ASSERT_EQ(Functions(), std::vector<int>{0x04});
  EXPECT_EQ(fossil.calls[0].regs.bx, 0) << "no control-C flag asked for";
  ExpectEveryCallOnPort();
}

// Codes repeat: 57600 shares 0x43 with 300, and everything tested above it shares 0x83 with 1200.
// The edge is exact: 57599 sends no code, 57600 sends 0x43 and 57601 sends 0x83.
TEST_F(FossilTest, InitSendsTheRateCodeOfTheTable) {
  struct Case {
    std::uint16_t rate;
    int code;  // -1: no function 00h
  } cases[] = {
      {300, 0x43},   {600, 0x63},   {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},  {9600, 0xE3},
      {19200, 0x03}, {38400, 0x23}, {57600, 0x43}, {57601, 0x83}, {65535, 0x83},
      // Rates the table does not list keep the driver's rate.
      {49664, -1},   {14400, -1},   {0, -1},       {57599, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Without this, calls[1] would still belong to an earlier case.
    fossil.ClearCalls();
    // Success means the driver answered; it holds for unlisted rates too.
    EXPECT_TRUE(host::FossilInit(kCom3, c.rate));
    if (c.code < 0) {
      EXPECT_EQ(Functions(), std::vector<int>{0x04});
    } else {
      ASSERT_EQ(Functions(), (std::vector<int>{0x04, 0x00}));
      EXPECT_EQ(fossil.calls[1].regs.al(), c.code);
    }
    ExpectEveryCallOnPort();
  }
}

TEST_F(FossilTest, WriteMakesOneTransmitPerByteInOrder) {
  host::FossilWrite(kCom3, common::Text(""));
  EXPECT_TRUE(fossil.calls.empty());

  // The explicit length keeps the NUL and the z after it, which a plain C string would lose. The
  // two counts of 6 together show that no other function is raised between the bytes.
  host::FossilWrite(kCom3, common::Text(std::string_view("a\r\n\xFF\0z", 6)));
  EXPECT_EQ(fossil.CountCalls(0x01), 6);
  EXPECT_EQ(fossil.calls.size(), 6u);
  EXPECT_EQ(fossil.output, std::string("a\r\n\xFF\0z", 6));
  ExpectEveryCallOnPort();
}

// A driver that takes at most `most` bytes a block write, or (most < 0) one that
// does not know the function and leaves the registers alone.
struct PartialDriver {
  int most;
  std::string output;
  std::vector<int> functions;
  void Handle(platform::Registers& r) {
    functions.push_back(r.ah());
    if (r.ah() == 0x01) output.push_back(static_cast<char>(r.al()));
    if (r.ah() != 0x19 || most < 0) return;
    const std::uint16_t n = std::min<std::uint16_t>(r.cx, static_cast<std::uint16_t>(most));
    const std::uint8_t* data = platform::FarBytes(r.es, r.di, r.cx);
    ASSERT_NE(data, nullptr) << "ES:DI names the run's bytes for CX bytes";
    output.append(reinterpret_cast<const char*>(data), n);
    r.ax = n;
  }
};

TEST_F(FossilTest, WriteRunSendsEveryByteInOrderHoweverMuchTheDriverTakes) {
  const std::string run = std::string("a\r\n\xFF\0z", 6) + std::string(300, 'q') + "end";
  struct Case {
    const char* name;
    int most;
    std::size_t block_writes;  // at least
    std::size_t transmits;
  } cases[] = {
      {"takes all", 0xFFFF, 1, 0},
      {"takes 100 at a time", 100, 4, 0},
      {"takes none: each byte with wait, then 19h again", 0, run.size(), run.size()},
      {"no block write: every byte through 01h", -1, 1, run.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartialDriver driver{c.most, {}, {}};
    const platform::InterruptHandler fake = platform::SetInterruptHandler(
        platform::kFossilInterrupt, [&driver](platform::Registers& r) { driver.Handle(r); });
    host::FossilWriteRun(kCom3, run);
    platform::SetInterruptHandler(platform::kFossilInterrupt, fake);
    EXPECT_EQ(driver.output, run);
    EXPECT_GE(static_cast<std::size_t>(std::count(driver.functions.begin(), driver.functions.end(), 0x19)), c.block_writes);
    EXPECT_EQ(static_cast<std::size_t>(std::count(driver.functions.begin(), driver.functions.end(), 0x01)), c.transmits);
  }
  host::FossilWriteRun(kCom3, "");
  EXPECT_TRUE(fossil.calls.empty()) << "an empty run makes no call";
}

TEST_F(FossilTest, ReadCharWithNothingWaitingGivesNulWithoutReceive) {
  // Starting from 'x' proves that the NUL was written and not just left there.
  std::uint8_t c = 'x';
  host::FossilReadChar(kCom3, c);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Functions(), std::vector<int>{0x03});
}

// Unlike FossilReadChar, which overwrites its argument with NUL, this reports the empty case by
// its result and leaves c alone.
TEST_F(FossilTest, RemoteKeyWithNothingWaitingLeavesTheArgument) {
  std::uint8_t c = 'x';
  EXPECT_FALSE(host::RemoteKey(kCom3, c));
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(Functions(), std::vector<int>{0x03});
}

TEST_F(FossilTest, RemoteKeyCostsStatusStatusReceive) {
  // Length 2 queues the NUL as a second key, which the later call reads.
  fossil.Type(std::string("q\0", 2));
  std::uint8_t c = 0;
  EXPECT_TRUE(host::RemoteKey(kCom3, c));
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(Functions(), (std::vector<int>{0x03, 0x03, 0x02}));
  // A received NUL is told apart from no byte by the result alone.
  c = 'x';
  EXPECT_TRUE(host::RemoteKey(kCom3, c));
  EXPECT_EQ(c, 0);
  ExpectEveryCallOnPort();
}

TEST_F(FossilTest, StatusBitsAndTheSimpleCalls) {
  EXPECT_TRUE(host::FossilCarrier(kCom3));
  EXPECT_FALSE(host::FossilInputReady(kCom3));
  fossil.Type("k");
  EXPECT_TRUE(host::FossilInputReady(kCom3));
  fossil.carrier = false;
  EXPECT_FALSE(host::FossilCarrier(kCom3));

  // Drops the status calls made above, so the list holds just the next three calls in order.
  fossil.ClearCalls();
  host::FossilDropDtr(kCom3);
  host::FossilFlushOutput(kCom3);
  host::FossilDeinit(kCom3);
  ASSERT_EQ(Functions(), (std::vector<int>{0x06, 0x08, 0x05}));
  EXPECT_EQ(fossil.calls[0].regs.al(), 0) << "DTR lowered";
  EXPECT_TRUE(fossil.dtr_dropped);
  EXPECT_TRUE(fossil.released);
  ExpectEveryCallOnPort();
}

}  // namespace
