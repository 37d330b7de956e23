// The VORLASK_PORTS parser: the entries a sysop writes, and the bad ones, each of
// which must be refused with a message naming the setting and the entry.
#include <gtest/gtest.h>

#include "platform/fossil/fossil_driver.h"
#include "platform/fossil/port_map.h"

namespace {

using platform::fossil::ChannelKind;
using platform::fossil::ParsePortMap;
using platform::fossil::PortMap;
using platform::fossil::PortChoice;
using platform::fossil::Protocol;

// Find takes a port number counted from zero, so 0, 1 and 65535 stand for COM1, COM2 and COM65536.
// Blanks alone and a lone separator must count as empty too, not as a bad entry.
TEST(PortMapTest, EmptySettingPutsEveryPortOnStandardIo) {
  for (const char* setting : {"", "  ", ";"}) {
    PortMap map;
    std::string error;
    ASSERT_TRUE(ParsePortMap(setting, map, error)) << setting;
    for (std::uint32_t port : {0u, 1u, 65535u}) {
      const PortChoice* choice = map.Find(port);
      ASSERT_NE(choice, nullptr);
      EXPECT_EQ(choice->kind, ChannelKind::kStdio);
      EXPECT_EQ(choice->protocol, Protocol::kAuto);
    }
  }
}

// One string mixes what the parser has to tolerate: either case in names and options, blanks
// around each separator, a * entry in the middle and a trailing semicolon that adds no entry.
TEST(PortMapTest, GoodEntries) {
  PortMap map;
  std::string error;
  ASSERT_TRUE(ParsePortMap("com2 = fd:7 , Telnet , UTF8 ;*=stdio,raw; COM3=/dev/ttyUSB0,locked=115200;", map, error)) << error;

  const PortChoice* com2 = map.Find(1);
  ASSERT_NE(com2, nullptr);
  EXPECT_EQ(com2->kind, ChannelKind::kDescriptor);
  EXPECT_EQ(com2->descriptor, 7);
  EXPECT_EQ(com2->protocol, Protocol::kTelnet);
  EXPECT_TRUE(com2->utf8);

  const PortChoice* com3 = map.Find(2);
  ASSERT_NE(com3, nullptr);
  EXPECT_EQ(com3->kind, ChannelKind::kDevice);
  EXPECT_EQ(com3->device, "/dev/ttyUSB0");
  EXPECT_EQ(com3->locked_rate, 115200u);
  // With no protocol option in the entry the choice stays kAuto; the raw option of the * entry
  // does not leak into COM3.
  EXPECT_EQ(com3->protocol, Protocol::kAuto);

  // Every other port falls back to the * entry.
  for (std::uint32_t port : {0u, 9u}) {
    // Ports 0 and 9 are COM1 and COM10, which no entry names.
    const PortChoice* other = map.Find(port);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->kind, ChannelKind::kStdio);
    EXPECT_EQ(other->protocol, Protocol::kRaw);
  }
}

// A door socket to connect to: a descriptor once connected, telnet as the entry says.
TEST(PortMapTest, TcpEntryNamesTheSocketToConnectTo) {
  PortMap map;
  std::string error;
  ASSERT_TRUE(ParsePortMap("COM4=tcp:[::1]:2300,telnet", map, error)) << error;
  const PortChoice* com4 = map.Find(3);
  ASSERT_NE(com4, nullptr);
  EXPECT_EQ(com4->kind, ChannelKind::kDescriptor);
  EXPECT_EQ(com4->tcp_host, "[::1]");
  EXPECT_EQ(com4->tcp_port, 2300u);
  EXPECT_EQ(com4->protocol, Protocol::kTelnet);
}

// A setting that lists any port loses the standard I/O default, so Find gives null for the rest
// and its result must be checked before use.
TEST(PortMapTest, OnlyListedPortsWithoutAStar) {
  PortMap map;
  std::string error;
  ASSERT_TRUE(ParsePortMap("COM1=fd:3", map, error));
  EXPECT_NE(map.Find(0), nullptr);
  EXPECT_EQ(map.Find(1), nullptr);
  // The top of the range: COM65536 becomes port 65535, the largest 16-bit number.
  ASSERT_TRUE(ParsePortMap("COM65536=stdio", map, error));
  EXPECT_NE(map.Find(65535), nullptr);
}

TEST(PortMapTest, BadEntriesAreRefusedByName) {
  struct Case {
    const char* setting;
    const char* entry;   // the entry the message must quote
    const char* reason;  // a part of the reason
  } cases[] = {
      {"COM1", "COM1", "expected COMn=CHANNEL"},
      {"COM0=stdio", "COM0=stdio", "COM1 to COM65536"},
      {"COM65537=stdio", "COM65537=stdio", "COM1 to COM65536"},
      {"COMx=stdio", "COMx=stdio", "COM1 to COM65536"},
      {"LPT1=stdio", "LPT1=stdio", "COM1 to COM65536"},
      {"COM1=", "COM1=", "no channel"},
      {"COM1=serial", "COM1=serial", "unknown channel \"serial\""},
      {"COM1=dev/ttyS0", "COM1=dev/ttyS0", "unknown channel"},
      {"COM1=fd:", "COM1=fd:", "unknown channel"},
      {"COM1=fd:-1", "COM1=fd:-1", "descriptor number"},
      {"COM1=fd:3x", "COM1=fd:3x", "descriptor number"},
      {"COM1=stdio,fast", "COM1=stdio,fast", "unknown option \"fast\""},
      {"COM1=stdio,", "COM1=stdio,", "unknown option"},
      {"COM1=fd:3,telnet,raw", "COM1=fd:3,telnet,raw", "exclude each other"},
      {"COM1=stdio,locked=38400", "COM1=stdio,locked=38400", "serial device paths only"},
      {"COM1=/dev/ttyS0,locked=12345", "COM1=/dev/ttyS0,locked=12345", "serial rate"},
      {"COM1=/dev/ttyS0,locked=", "COM1=/dev/ttyS0,locked=", "unknown option"},
      {"COM1=fd:3;com1=fd:4", "com1=fd:4", "mapped twice"},
      {"*=stdio;*=fd:3", "*=fd:3", "* is mapped twice"},
      {"COM1=fd:3;COM2=bogus", "COM2=bogus", "unknown channel"},
      {"COM1=tcp:127.0.0.1", "COM1=tcp:127.0.0.1", "HOST:PORT"},
      {"COM1=tcp::2300", "COM1=tcp::2300", "HOST:PORT"},
      {"COM1=tcp:localhost:0", "COM1=tcp:localhost:0", "HOST:PORT"},
      {"COM1=tcp:localhost:65536", "COM1=tcp:localhost:65536", "HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    PortMap map;
    std::string error;
    EXPECT_FALSE(ParsePortMap(c.setting, map, error));
    EXPECT_NE(error.find("VORLASK_PORTS"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("\"") + c.entry + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A channel the BBS hands over (a DOOR32.SYS handle) is for a port the setting does
// not cover; an empty setting's default gives way to it entirely.
TEST(PortMapTest, HandedOverPortAndWhatTheSettingCovers) {
  struct Case {
    const char* setting;
    bool covers_com1;
    // Read only for rows where covers_com1 is false, since the loop leaves the others early.
    bool com2_mapped_after;  // COM2 still has a channel once COM1 is handed over
  };
  // Covers differs from Find: the empty setting gives COM1 a channel by default yet does not cover
  // it, while a * entry covers every port.
  const Case cases[] = {
      {"", false, false},
      {"COM2=stdio", false, true},
      {"COM1=fd:3", true, false},
      {"*=stdio", true, true},
      {"COM2=fd:4;*=stdio", true, true},
  };
  // Descriptor and telnet both differ from the default's stdio and auto, so a default left in
  // place would fail the checks below.
  PortChoice handed;
  handed.kind = ChannelKind::kDescriptor;
  handed.descriptor = 5;
  handed.protocol = Protocol::kTelnet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    PortMap map;
    std::string error;
    ASSERT_TRUE(ParsePortMap(c.setting, map, error)) << error;
    EXPECT_EQ(map.Covers(0), c.covers_com1);
    if (c.covers_com1) continue;
    const PortMap served = platform::fossil::WithHandedOverPort(map, 0, handed);
    const PortChoice* com1 = served.Find(0);
    ASSERT_NE(com1, nullptr);
    EXPECT_EQ(com1->kind, ChannelKind::kDescriptor);
    EXPECT_EQ(com1->descriptor, 5);
    EXPECT_EQ(com1->protocol, Protocol::kTelnet);
    // For the empty setting COM2 must now be null, as the default is gone for all ports;
    // "COM2=stdio" keeps its own entry.
    EXPECT_EQ(served.Find(1) != nullptr, c.com2_mapped_after);
    // Handing over again replaces the channel rather than adding one.
    handed.descriptor = 6;
    EXPECT_EQ(platform::fossil::WithHandedOverPort(served, 0, handed).Find(0)->descriptor, 6);
    // The rows share handed, and the next one expects descriptor 5 again.
    handed.descriptor = 5;
  }
}

// The parser's refusal has to come out through the driver's install call as well, with the setting
// and the entry still named in the message.
TEST(PortMapTest, InstallDriverRefusesABadSetting) {
  std::string error;
  EXPECT_FALSE(platform::fossil::InstallDriver("COM1=modem", error));
  EXPECT_NE(error.find("VORLASK_PORTS: bad entry \"COM1=modem\""), std::string::npos) << error;
}

}  // namespace
