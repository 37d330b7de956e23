// The monitor's messages: every message decodes the same however the stream is cut,
// a length past its type's cap is skipped whole without losing the next message,
// and the info and screen payloads come back as they went.
#include "platform/monitor/monitor_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace platform::monitor;

using Decoded = std::vector<std::pair<MessageType, std::string>>;

// Decodes bytes fed in pieces of the given sizes (the rest whole at the end).
Decoded DecodeCut(const std::string& bytes, std::size_t cut_at) {
  Decoder decoder;
  Decoded out;
  const auto feed = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      from += decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + from, to - from);
      if (decoder.Ready()) {
        out.emplace_back(decoder.Type(), std::string(decoder.Payload()));
        decoder.Take();
      }
    }
  };
  feed(0, std::min(cut_at, bytes.size()));
  feed(std::min(cut_at, bytes.size()), bytes.size());
  return out;
}

std::string Stream() {
  std::string s;
  NodeInfo info{3, "Jane Caller", 42, 70000, Role::kTypist};
  AppendInfo(s, info);
  ScreenImage screen;
  for (std::size_t i = 0; i < screen.video.size(); ++i) screen.video[i] = static_cast<std::uint8_t>(i * 7);
  AppendScreen(s, screen);
  AppendMessage(s, MessageType::kBell);
  AppendMessage(s, MessageType::kKeys,
                std::string("\0\x2E"
                            "a",
                            3));
  AppendMessage(s, MessageType::kEnd, "Node 3 has ended.");
  return s;
}

TEST(MonitorProtocol, AStreamDecodesTheSameCutAtEveryByte) {
  const std::string bytes = Stream();
  const Decoded whole = DecodeCut(bytes, bytes.size());
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[2].first, MessageType::kBell);
  EXPECT_EQ(whole[3].second, std::string("\0\x2E"
                                         "a",
                                         3));
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) ASSERT_EQ(DecodeCut(bytes, cut), whole) << "cut at " << cut;
  // Byte by byte too.
  Decoder decoder;
  std::size_t messages = 0;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    ASSERT_EQ(decoder.Feed(&b, 1), 1u);
    if (decoder.Ready()) {
      ++messages;
      decoder.Take();
    }
  }
  EXPECT_EQ(messages, whole.size());
}

// A header claiming more than the type allows (an unknown type allows nothing) is
// dropped with its whole length, and the message after it still arrives.
TEST(MonitorProtocol, ALengthPastItsCapIsSkippedWhole) {
  const struct {
    const char* name;
    std::uint8_t type;
    std::size_t length;
  } cases[] = {
      {"keys past 64", static_cast<std::uint8_t>(MessageType::kKeys), kKeysPayload + 1},
      {"a proof past the key's length", static_cast<std::uint8_t>(MessageType::kProof), kProofPayload + 1},
      {"screen past its size", static_cast<std::uint8_t>(MessageType::kScreen), kScreenPayload + 1},
      {"unknown type with a payload", 0x7F, 10},
      {"the longest length", static_cast<std::uint8_t>(MessageType::kEnd), 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    bytes += static_cast<char>(c.type);
    bytes += static_cast<char>(c.length & 0xFF);
    bytes += static_cast<char>(c.length >> 8);
    bytes.append(c.length, 'k');
    AppendMessage(bytes, MessageType::kTakeOver);
    const Decoded d = DecodeCut(bytes, 1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].first, MessageType::kTakeOver);
  }
}

TEST(MonitorProtocol, InfoAndScreenComeBackAsTheyWent) {
  std::string bytes;
  const NodeInfo info{200, std::string(kNameBytes + 10, 'n'), -5, 123456789, Role::kWatcher};
  AppendInfo(bytes, info);
  ScreenImage screen;
  screen.video.fill(0xB0);
  screen.cursor_column = 80;
  screen.cursor_row = 25;
  screen.cursor_shape = 0x2000;
  AppendScreen(bytes, screen);
  const Decoded d = DecodeCut(bytes, bytes.size());
  ASSERT_EQ(d.size(), 2u);
  NodeInfo got;
  ASSERT_TRUE(ParseInfo(d[0].second, got));
  EXPECT_EQ(got.node, 200);
  EXPECT_EQ(got.caller, std::string(kNameBytes, 'n'));  // cut at the cap
  EXPECT_EQ(got.minutes_left, -5);
  EXPECT_EQ(got.idle_seconds, 123456789u);
  EXPECT_EQ(got.role, Role::kWatcher);
  ScreenImage back;
  ASSERT_TRUE(ParseScreen(d[1].second, back));
  EXPECT_EQ(back.video, screen.video);
  EXPECT_EQ(back.cursor_column, 80);
  EXPECT_EQ(back.cursor_row, 25);
  EXPECT_EQ(back.cursor_shape, 0x2000);
  EXPECT_FALSE(ParseScreen(d[1].second.substr(1), back));
  EXPECT_FALSE(ParseInfo("short", got));
}

}  // namespace
