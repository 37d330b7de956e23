// Hostile callers with the real binary: a megabyte of random bytes at the prompt, at
// More prompts and in the chat; endless escape sequences; a flood of telnet commands
// on a telnet channel. The door's memory stays bounded (its peak is printed) and it
// either goes on, answering a command afterwards, or ends cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/hostile_input.h"
#include "tests/e2e/remote_session.h"

namespace {

using e2e::Door;
using e2e::FloodKind;

constexpr std::size_t kMegabyte = 1 << 20;
constexpr Door::Duration kAnswerWithin(10000);
// The paged listing is about as long as the flood (long names make long lines), so
// the display and its More prompts take in the flood, one key per byte shown.
constexpr int kPagedFiles = 4500;
constexpr std::size_t kPagedNamePadding = 200;

// Where the flood lands.
enum class Target { kPrompt, kMorePrompt, kChat };

struct Flood {
  const char* name;
  Target target;
  FloodKind kind;
  std::size_t size;
  const char* excluded;  // bytes the flood leaves out (see HostileBytes)
  bool ansi = true;      // the caller's terminal has ANSI (else plain echo, no sequences)
};

// ESC from the caller ends the chat; N ends a paged display at its prompt, a blank or
// S while it runs.
constexpr const char* kKeepsChat = "\x1b";
constexpr const char* kKeepsDisplay = "Nn Ss";

class HostileCaller : public e2e::RemoteSession, public ::testing::WithParamInterface<Flood> {
 protected:
  // Ends a paged display that the flood left running: an N either passes unseen
  // while the text runs or ends the display at the next More prompt.
  void EndPagedDisplay() {
    door.ForgetOutput();
    for (int i = 0; i < 100 && door.Running(); ++i) {
      door.CallerType("n");
      if (door.WaitCaller(e2e::kDoorPrompt, Door::Duration(100))) return;
    }
  }

  void ReachTarget(Target target) {
    if (target == Target::kMorePrompt) {
      door.CallerType("dir paged /p\r");
      ASSERT_TRUE(door.WaitCaller("Press enter to continue...", Door::Duration(10000))) << door.CallerOutput();
    } else if (target == Target::kChat) {
      door.SysopType("\x1b" "c");  // Alt-C on the sysop's terminal
      ASSERT_TRUE(door.WaitCaller("You are now in CHAT")) << door.CallerOutput();
    }
  }
};

TEST_P(HostileCaller, DoorGoesOnOrEndsCleanlyWithBoundedMemory) {
  const Flood f = GetParam();
  if (f.target == Target::kMorePrompt) e2e::FillDirectory(drive, "DOORS/PAGED", kPagedFiles, kPagedNamePadding);
  options.telnet = f.kind == FloodKind::kTelnetCommands;
  if (!f.ansi) drive.Write("NODE1/door.sys", e2e::DoorSys("Jane Caller", 30, "NG"));
  LogOn();
  ReachTarget(f.target);
  if (HasFatalFailure()) return;
  const std::string bytes = e2e::HostileBytes(f.kind, f.size, f.excluded);
  const std::size_t sent = door.CallerFlood(bytes);
  std::printf("sent %zu of %zu hostile bytes\n", sent, bytes.size());
  if (f.target == Target::kMorePrompt) EndPagedDisplay();
  ExpectGoesOnOrEndsCleanly(kAnswerWithin);
}

// With ANSI every key at the prompt redraws the whole line (about 80 bytes to each
// side), so the floods that land there with ANSI are a quarter of a megabyte; the
// megabyte at the prompt goes to a plain caller, whose echo is one character a key.
// The soak run sends 50 MB with ANSI.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileCaller,
    ::testing::Values(Flood{"RandomAtPlainPrompt", Target::kPrompt, FloodKind::kRandom, kMegabyte, "", false},
                      Flood{"RandomAtAnsiPrompt", Target::kPrompt, FloodKind::kRandom, kMegabyte / 4, ""},
                      Flood{"RandomAtMorePrompts", Target::kMorePrompt, FloodKind::kRandom, kMegabyte, kKeepsDisplay},
                      Flood{"RandomInChat", Target::kChat, FloodKind::kRandom, kMegabyte, kKeepsChat},
                      Flood{"EscapesAtPrompt", Target::kPrompt, FloodKind::kEndlessEscapes, kMegabyte / 4, ""},
                      Flood{"TelnetCommandsAtPrompt", Target::kPrompt, FloodKind::kTelnetCommands, kMegabyte, ""},
                      Flood{"TelnetCommandsInChat", Target::kChat, FloodKind::kTelnetCommands, kMegabyte, kKeepsChat}),
    [](const ::testing::TestParamInfo<Flood>& param_info) { return std::string(param_info.param.name); });

// A caller that starts compressing its own stream without having asked: what follows
// is no compressed data, and the session ends or goes on, cleanly either way.
class TelnetCaller : public e2e::RemoteSession {};

TEST_F(TelnetCaller, CompressionStartFromTheCallerEndsCleanly) {
  options.telnet = true;
  LogOn();
  door.CallerType(std::string("\xff\xfa\x56\xff\xf0", 5) + "dir\rnot compressed at all\r");
  ExpectGoesOnOrEndsCleanly(kAnswerWithin);
}

// A subnegotiation that never ends (IAC SB, then 10 MB of what would be commands if
// typed): none of it reaches the door as keys, and once IAC SE ends it at last the
// caller's next command is answered as usual.
TEST_F(TelnetCaller, AnEndlessSubnegotiationTypesNothing) {
  constexpr std::size_t kEndless = 10 * kMegabyte;
  options.telnet = true;
  LogOn();
  door.ForgetOutput();
  std::string bytes = "\xff\xfa\x18";  // IAC SB TERMINAL-TYPE
  while (bytes.size() < kEndless) bytes += "ver\r";
  const std::size_t sent = door.CallerFlood(bytes);
  EXPECT_EQ(sent, bytes.size());
  EXPECT_EQ(door.CallerOutput().size(), 0u) << "bytes inside a subnegotiation were taken as keys: "
                                           << door.CallerOutput().substr(0, 200);
  door.CallerType("\xff\xf0");  // IAC SE
  door.CallerType("ver\r");
  EXPECT_TRUE(door.WaitCaller("Vorlask v1.0", kAnswerWithin)) << door.CallerOutput().substr(0, 200);
  EXPECT_EQ(door.CallerOutput().find("Vorlask v1.0"), door.CallerOutput().rfind("Vorlask v1.0"));
  ExpectGoesOnOrEndsCleanly(kAnswerWithin);
}

}  // namespace
