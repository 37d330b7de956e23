// The driver's block write (19h) on a real socket pair: CX bytes from ES:DI queued
// with the transmits' own, in order; a full buffer takes what fits and returns at
// once; a far pointer that names no lent buffer, or an unopened port, takes none.
#include <string>

#include "platform/far_buffers.h"
#include "tests/platform_fossil/driver_harness.h"

namespace {

using fossil_test::DriverTest;
using fossil_test::NowMs;

// Function 19h on COM1 for the bytes of s: the number taken.
std::uint16_t BlockWrite(std::string_view s, std::uint16_t port = 0) {
  const platform::LentBuffer buffer(s.data(), s.size());
  platform::Registers r;
  r.set_ah(0x19);
  r.cx = static_cast<std::uint16_t>(s.size());
  r.es = buffer.Segment();
  r.dx = port;
  platform::Interrupt(platform::kFossilInterrupt, r);
  return r.ax;
}

TEST_F(DriverTest, BlockWritesAndTransmitsArriveInOrder) {
  MapCom1();
  ASSERT_TRUE(Init());
  EXPECT_EQ(BlockWrite("hello"), 5);
  Send(" ");
  EXPECT_EQ(BlockWrite(std::string("w\0rld", 5)), 5);
  EXPECT_EQ(CallerReceiveNow(), "") << "queued like transmits, not sent per call";
  PollLine();
  EXPECT_EQ(CallerReceive(11), std::string("hello w\0rld", 11));
}

TEST_F(DriverTest, ABlockWriteIntoAFullBufferTakesWhatFitsAndDoesNotWait) {
  MapCom1();
  ASSERT_TRUE(Init());
  std::string block;
  for (std::size_t i = 0; i < platform::kMostFarBytes; ++i) block.push_back(static_cast<char>('a' + i % 26));
  const std::int64_t start = NowMs();
  std::string expected;
  std::uint16_t taken = 0;
  do {
    taken = BlockWrite(block);
    expected += block.substr(0, taken);
  } while (taken == block.size());
  EXPECT_EQ(BlockWrite(block), 0) << "nothing fits any more";
  EXPECT_LT(NowMs() - start, 1000) << "no call waited for the caller";
  std::string arrived;
  for (const std::int64_t since = NowMs(); arrived.size() < expected.size() && NowMs() - since < 5000;) {
    PollLine();
    arrived += CallerReceiveNow();
  }
  EXPECT_EQ(arrived, expected);
}

TEST_F(DriverTest, ABlockWriteWithoutItsBytesTakesNone) {
  MapCom1();
  ASSERT_TRUE(Init());
  platform::Registers r;
  r.set_ah(0x19);
  r.cx = 4;
  r.es = 0x1234;  // no buffer lent under it
  platform::Interrupt(platform::kFossilInterrupt, r);
  EXPECT_EQ(r.ax, 0);
  {
    const std::string four = "abcd";
    const platform::LentBuffer buffer(four.data(), four.size());
    r.set_ah(0x19);
    r.cx = 5;  // one byte past the buffer
    r.es = buffer.Segment();
    platform::Interrupt(platform::kFossilInterrupt, r);
    EXPECT_EQ(r.ax, 0);
  }
  EXPECT_EQ(BlockWrite("abc", 1), 0) << "COM2 is not open";
  PollLine();
  EXPECT_EQ(CallerReceiveNow(), "");
}

}  // namespace
