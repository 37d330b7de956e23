// Telnet and UTF-8 on a port: IAC doubled out, commands stripped in and refused
// politely, Enter as one CR, CP437 to UTF-8 and back; every input is also fed cut
// at each byte offset, since both are stateful parsers.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fossil/subnegotiation_guard.h"
#include "tests/platform_fossil/driver_harness.h"

namespace {

using fossil_test::DriverTest;
using fossil_test::SleepMs;

const std::string kIAC = "\xFF";
const std::string kWILL = "\xFB", kWONT = "\xFC", kDO = "\xFD", kDONT = "\xFE";
const std::string kSB = "\xFA", kSE = "\xF0", kNOP = "\xF1";
const std::string kECHO = "\x01", kSGA = "\x03", kTTYPE = "\x18", kNAWS = "\x1F";

class TelnetTest : public DriverTest {
 protected:
  // Opens COM1 with the options and takes the offer the driver makes at init.
  std::string OpenAndTakeOffer(const std::string& options) {
    MapCom1(options);
    EXPECT_TRUE(Init());
    return options.find("telnet") == std::string::npos ? CallerReceiveNow() : CallerReceive(9, 200);
  }
  // Ends this channel, so the next case starts on a fresh one.
  void CloseChannel() {
    platform::fossil::ShutdownDriver();
    close(door_fd);
    close(caller_fd);
    door_fd = caller_fd = -1;
  }
  // Sends input cut at offset cut (whole when cut is 0), collecting what the door
  // reads, until expected_length bytes have come.
  std::string FeedCut(const std::string& input, std::size_t cut, std::size_t expected_length) {
    if (cut > 0) {
      CallerSend(input.substr(0, cut));
      SleepMs(3);
      PollLine();  // the driver takes the first part on its own
      CallerSend(input.substr(cut));
    } else {
      CallerSend(input);
    }
    return DoorReceive(expected_length, 300);
  }
};

TEST_F(TelnetTest, OffersEchoAndSuppressGoAheadAndAsksForTheWindowSizeAtInit) {
  EXPECT_EQ(OpenAndTakeOffer(",telnet"), kIAC + kWILL + kECHO + kIAC + kWILL + kSGA + kIAC + kDO + kNAWS);
}

// The window size the caller reports, first and after every resize, is what the
// driver's window call answers: columns, rows and the count of reports; a report
// of the wrong length changes nothing, and a raw line never has one.
TEST_F(TelnetTest, EveryWindowSizeReportReachesTheWindowCall) {
  const auto naws = [](int columns, int rows) {
    std::string body;
    for (int v : {columns, rows}) {
      body += static_cast<char>(v >> 8);
      body += static_cast<char>(v & 0xFF);
    }
    return kIAC + kSB + kNAWS + body + kIAC + kSE;
  };
  OpenAndTakeOffer(",telnet");
  platform::Registers r = Fossil(0x7E);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.cx, 0);
  const struct {
    std::string input;
    int columns, rows, reports;
  } steps[] = {
      {kIAC + kWILL + kNAWS + naws(132, 50) + "a", 132, 50, 1},
      {naws(60, 20) + "b", 60, 20, 2},
      {kIAC + kSB + kNAWS + std::string("\0\x50", 2) + kIAC + kSE + "c", 60, 20, 2},  // too short
      // 511 x 255, each FFh byte doubled on the wire
      {kIAC + kSB + kNAWS + std::string("\x01\xFF\xFF\x00\xFF\xFF", 6) + kIAC + kSE + "d", 0x1FF, 0xFF, 3},
  };
  for (const auto& step : steps) {
    CallerSend(step.input);
    EXPECT_EQ(DoorReceive(1, 300).size(), 1u);
    r = Fossil(0x7E);
    EXPECT_EQ(r.ax, step.columns);
    EXPECT_EQ(r.bx, step.rows);
    EXPECT_EQ(r.cx, step.reports);
  }
  CloseChannel();
  OpenAndTakeOffer("");
  CallerSend(naws(132, 50));
  EXPECT_EQ(Fossil(0x7E).cx, 0) << "a raw line's bytes are data";
}

TEST_F(TelnetTest, DataByteFFIsDoubledOnOutput) {
  OpenAndTakeOffer(",telnet");
  Send("a\xFF" "b");
  Fossil(0x08);
  EXPECT_EQ(CallerReceive(4), "a" + kIAC + kIAC + "b");
}

TEST_F(TelnetTest, CommandsAreStrippedAndUnknownOptionsRefused) {
  const std::string input = "a" + kIAC + kDO + kECHO +                       // the answer to our offer
                            "b" + kIAC + kWILL + kNAWS +                     // the answer to our DO
                            kIAC + kSB + kNAWS + std::string("\0\x50\0\x19", 4) + kIAC + kSE +
                            "c" + kIAC + kNOP + kIAC + kIAC +                // a data FFh
                            kIAC + kDO + kTTYPE +                            // refused: WONT
                            "d\r\n" "e" + std::string("\r\0", 2) + "f\rg";
  const std::string expected = "abc\xFF" "d\re\rf\rg";
  for (std::size_t cut = 0; cut < input.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    OpenAndTakeOffer(",telnet");
    EXPECT_EQ(FeedCut(input, cut, expected.size()), expected);
    Fossil(0x08);
    EXPECT_EQ(CallerReceive(3, 100), kIAC + kWONT + kTTYPE);
    EXPECT_EQ(Fossil(0x7E).ax, 80) << "the window size taken from the subnegotiation";
    CloseChannel();
  }
}

// A subnegotiation far longer than any option needs is dropped whole, data bytes FFh
// inside it included, wherever the caller's bytes are cut; what follows its end
// arrives as usual. One of a normal length is dropped as before.
TEST_F(TelnetTest, AnOverlongSubnegotiationIsDroppedWhole) {
  constexpr std::size_t kPastTheLibrarysBuffer = 24000;  // its own cap is 16 KB
  std::string body;
  while (body.size() < kPastTheLibrarysBuffer) body += "ver\r" + kIAC + kIAC;
  const std::string input = "a" + kIAC + kSB + kTTYPE + body + kIAC + kSE + "b" + kIAC + kSB + kNAWS +
                            std::string("\0\x50\0\x19", 4) + kIAC + kSE + "c";
  const std::size_t max = platform::fossil::SubnegotiationGuard::kMaxBody;
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4}, max, max + 1, max + 2, max + 3,
                          input.size() - 12, input.size() - 11}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    OpenAndTakeOffer(",telnet");
    EXPECT_EQ(FeedCut(input, cut, 3), "abc");
    EXPECT_EQ(DoorReceive(1, 50), "") << "nothing of the subnegotiation arrives later";
    CloseChannel();
  }
}

TEST_F(TelnetTest, RawChannelOffersNothing) {
  EXPECT_EQ(OpenAndTakeOffer(""), "") << "a local socket defaults to raw";
}

// A TCP connection to address: the door's end accepted, the caller's end connected.
bool ConnectTcp(in_addr address, int& door_end, int& caller_end) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = address;
  socklen_t len = sizeof a;
  bool ok = bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  caller_end = socket(AF_INET, SOCK_STREAM, 0);
  ok = ok && connect(caller_end, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  door_end = ok ? accept(listener, nullptr, nullptr) : -1;
  close(listener);
  return door_end >= 0;
}

// An IPv4 address of this machine that is not loopback, if it has one.
bool OwnNonLoopbackAddress(in_addr& address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    found = (ntohl(address.s_addr) >> 24) != 127;
  }
  freeifaddrs(list);
  return found;
}

TEST_F(TelnetTest, TcpDefaultsToTelnetUnlessThePeerIsOnLoopback) {
  in_addr loopback{htonl(INADDR_LOOPBACK)};
  ASSERT_TRUE(ConnectTcp(loopback, door_fd, caller_fd));
  Install("COM1=fd:" + std::to_string(door_fd));
  ASSERT_TRUE(Init());
  EXPECT_EQ(CallerReceive(9, 50), "") << "a loopback peer is a relay that removed telnet";
  CloseChannel();

  in_addr own{};
  if (!OwnNonLoopbackAddress(own)) GTEST_SKIP() << "no address other than loopback";
  ASSERT_TRUE(ConnectTcp(own, door_fd, caller_fd));
  Install("COM1=fd:" + std::to_string(door_fd));
  ASSERT_TRUE(Init());
  EXPECT_EQ(CallerReceive(9, 200), kIAC + kWILL + kECHO + kIAC + kWILL + kSGA + kIAC + kDO + kNAWS)
      << "the caller's own telnet socket";
}

TEST_F(TelnetTest, Utf8OutputShowsCp437AndLeavesAnsiAlone) {
  OpenAndTakeOffer(",utf8");
  Send("A\xB0\xC4\x1B[1;33m\x80\xFF\r\n");
  Fossil(0x08);
  const std::string expected = "A\u2591\u2500\x1B[1;33m\u00C7\u00A0\r\n";
  EXPECT_EQ(CallerReceive(expected.size()), expected);
}

TEST_F(TelnetTest, Utf8InputBecomesCp437) {
  // é, ─, a character CP437 lacks (☺), an ESC sequence, a stray byte, a broken sequence.
  const std::string input = "\u00E9\u2500\u263Ax\x1B[A\xFF\xE2\x94y\u03B2";
  const std::string expected = "\x82\xC4?x\x1B[A??y\xE1";
  for (std::size_t cut = 0; cut < input.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    OpenAndTakeOffer(",utf8");
    EXPECT_EQ(FeedCut(input, cut, expected.size()), expected);
    CloseChannel();
  }
}

TEST_F(TelnetTest, TelnetAndUtf8Together) {
  EXPECT_EQ(OpenAndTakeOffer(",telnet,utf8").size(), 9u);
  Send("\xDB\xFF");
  Fossil(0x08);
  EXPECT_EQ(CallerReceive(5), "\u2588\u00A0") << "UTF-8 never holds FFh, so nothing is doubled";
  CallerSend("\u00FC\r\n");
  EXPECT_EQ(DoorReceive(2), "\x81\r");
}

}  // namespace
