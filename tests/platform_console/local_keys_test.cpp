// The local terminal's keys through the key decoder: terminal key sequences, Alt
// combinations and UTF-8 characters into the PC keys the BIOS would deliver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/key_decoder.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal_keyboard.h"

namespace {

using common::KeyDecoder;

// A decoder that reads keys as the local terminal's are read.
KeyDecoder Local() { return KeyDecoder(platform::console::LocalTerminalKeys()); }
using Bytes = std::vector<std::uint8_t>;

Bytes Drain(KeyDecoder& d) {
  Bytes out;
  while (d.HasKey()) out.push_back(d.TakeKey());
  return out;
}

Bytes Decode(const std::string& input, std::uint64_t now = 1000) {
  KeyDecoder d = Local();
  d.Feed(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), now);
  return Drain(d);
}

Bytes Ext(std::uint8_t scan) { return {0, scan}; }

struct KeyCase {
  const char* name;
  std::string input;
  Bytes expected;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToThePcKey) { EXPECT_EQ(Decode(GetParam().input), GetParam().expected); }

using namespace platform;
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"UpCsi", "\x1b[A", Ext(kScanUp)}, KeyCase{"UpSs3", "\x1bOA", Ext(kScanUp)},
        KeyCase{"Down", "\x1b[B", Ext(kScanDown)}, KeyCase{"Left", "\x1b[D", Ext(kScanLeft)},
        KeyCase{"Right", "\x1b[C", Ext(kScanRight)}, KeyCase{"HomeH", "\x1b[H", Ext(kScanHome)},
        KeyCase{"HomeTilde", "\x1b[1~", Ext(kScanHome)}, KeyCase{"EndF", "\x1b[F", Ext(kScanEnd)},
        KeyCase{"EndTilde", "\x1b[4~", Ext(kScanEnd)}, KeyCase{"PgUp", "\x1b[5~", Ext(kScanPgUp)},
        KeyCase{"PgDn", "\x1b[6~", Ext(kScanPgDn)}, KeyCase{"Ins", "\x1b[2~", Ext(kScanIns)},
        KeyCase{"Del", "\x1b[3~", Ext(kScanDel)}, KeyCase{"F1", "\x1bOP", Ext(kScanF1)},
        KeyCase{"F5", "\x1b[15~", Ext(0x3F)}, KeyCase{"F10", "\x1b[21~", Ext(kScanF10)},
        KeyCase{"F11", "\x1b[23~", Ext(kScanF11)}, KeyCase{"F12", "\x1b[24~", Ext(kScanF12)},
        KeyCase{"ShiftF1", "\x1b[1;2P", Ext(0x54)}, KeyCase{"AltF2", "\x1b[1;3Q", Ext(0x69)}, KeyCase{"CtrlLeft", "\x1b[1;5D", Ext(0x73)},
        KeyCase{"AltC", "\x1b" "c", Ext(kScanAltC)}, KeyCase{"AltH", "\x1b" "h", Ext(kScanAltH)},
        KeyCase{"AltShiftC", "\x1b" "C", Ext(kScanAltC)}, KeyCase{"Alt1", "\x1b" "1", Ext(0x78)},
        KeyCase{"Alt9", "\x1b" "9", Ext(0x80)}, KeyCase{"Alt0", "\x1b" "0", Ext(0x81)},
        KeyCase{"Enter", "\r", {13}}, KeyCase{"KeypadEnter", "\x1bOM", {13}},
        KeyCase{"Delete127IsBackspace", "\x7f", {8}}, KeyCase{"CtrlHIsBackspace", "\x08", {8}},
        KeyCase{"Tab", "\t", {9}}, KeyCase{"ShiftTab", "\x1b[Z", Ext(0x0F)},
        KeyCase{"CtrlA", "\x01", {1}}, KeyCase{"CtrlZ", "\x1a", {26}},
        KeyCase{"Plain", "aZ ~", {'a', 'Z', ' ', '~'}}, KeyCase{"CtrlF5", "\x1b[15;5~", Ext(0x62)},
        KeyCase{"Utf8Umlaut", "\xc3\xb6", {0x94}}, KeyCase{"Utf8Acute", "\xc3\xa9", {0x82}},
        KeyCase{"Utf8Shade", "\xe2\x96\x91", {0xB0}}, KeyCase{"Utf8Unmapped", "\xe2\x82\xac", {}},
        KeyCase{"InvalidUtf8", "\xff", {}}, KeyCase{"UnknownCsi", "\x1b[99x", {}}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// Alt and a letter gives that letter's scan code: the keyboard's rows in order.
TEST(KeyDecoder, AltLetterGivesTheLettersScanCode) {
  const std::pair<const char*, std::uint8_t> rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& [letters, first] : rows) {
    for (int i = 0; letters[i]; ++i) {
      EXPECT_EQ(Decode(std::string("\x1b") + letters[i]), Ext(static_cast<std::uint8_t>(first + i))) << letters[i];
    }
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsTimeout) {
  KeyDecoder d = Local();
  const std::uint8_t esc = 27;
  d.Feed(&esc, 1, 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.MsUntilDue(1000), static_cast<int>(KeyDecoder::kEscapeWaitMs));
  d.Tick(1000 + KeyDecoder::kEscapeWaitMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Tick(1000 + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), Bytes{27});
  EXPECT_EQ(d.MsUntilDue(2000), -1);
  const std::uint8_t twice[] = {27, 27};  // Esc typed twice is two Escapes, not Alt-Esc
  d.Feed(twice, 2, 3000);
  d.Tick(3000 + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), (Bytes{27, 27}));
}

// A letter after the timeout is a second key, not Alt and the letter.
TEST(KeyDecoder, LetterAfterTheTimeoutIsNotAlt) {
  KeyDecoder d = Local();
  const std::uint8_t esc = 27, c = 'c';
  d.Feed(&esc, 1, 1000);
  d.Feed(&c, 1, 1000 + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), (Bytes{27, 'c'}));
  d.Feed(&esc, 1, 5000);
  d.Feed(&c, 1, 5000 + KeyDecoder::kEscapeWaitMs / 2);
  EXPECT_EQ(Drain(d), Ext(kScanAltC));
}

// A stream cut in two anywhere decodes as it does whole.
TEST(KeyDecoder, InputSplitAtEveryOffsetDecodesTheSame) {
  const std::string stream = "a\x1b[A\x1bOP\x1b[15~\xc3\xb6\x1b" "c\r\x1b[1;5D\x7fz";
  const Bytes whole = Decode(stream);
  ASSERT_EQ(whole, (Bytes{'a', 0, kScanUp, 0, kScanF1, 0, 0x3F, 0x94, 0, kScanAltC, 13, 0, 0x73, 8, 'z'}));
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    KeyDecoder d = Local();
    const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data());
    d.Feed(p, cut, 1000);
    d.Feed(p + cut, stream.size() - cut, 1010);
    EXPECT_EQ(Drain(d), whole) << "cut at " << cut;
  }
}

// A full queue drops whole keys, never half an extended key.
TEST(KeyDecoder, FullQueueDropsWholeKeys) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "\x1b[A";
  const Bytes out = Decode(many);
  ASSERT_EQ(out.size(), KeyDecoder::kQueueBytes);
  for (std::size_t i = 0; i < out.size(); i += 2) {
    EXPECT_EQ(out[i], 0);
    EXPECT_EQ(out[i + 1], kScanUp);
  }
}

// Sequences with intermediate bytes or private markers, replies, over-long ones and
// the 8-bit CSI are no keys and are dropped; what follows still decodes. (The
// decoding library used before crashed on several of these, or returned garbage.)
TEST(KeyDecoder, DropsSequencesThatAreNoKeys) {
  const std::pair<std::string, Bytes> cases[] = {
      {"\x1b[!A", {}},
      {"\x1b[1;5!D", {}},
      {"\x1b[?1 q", {}},
      {"\x1b[>4A", {}},  // a private marker
      {"\x1b[?A", {}},
      {"\x1b[?1;2c", {}},  // a terminal's reply is no key either
      {"\x9b!A", {'!', 'A'}},  // a stray 8-bit control is dropped by itself
      {"\x1b[!\x01" "A", {1, 'A'}},  // broken off: the rest is ordinary keys
      {"\x1b[" + std::string(40, '1') + "A", {}},  // over-long
      // Found by fuzzing the library used before: a number past 64 bits crashed
      // it, one just past 63 bits came out as a negative code point.
      {"\x1b[28888888888888888888u", {}},
      {"\x1b[9223372036854775808u", {}},
      {"\x1b[1;12345678A", {}},
      {"\xc4\x9b", {}},  // a UTF-8 character whose second byte is 9Bh: no CP437 form
  };
  for (const auto& [input, expected] : cases) {
    Bytes want = expected;
    want.push_back('x');
    EXPECT_EQ(Decode(input + "x"), want) << input;
  }
}

// Found by fuzzing the library used before: an Esc kept after a timeout or beside a
// dropped byte joined later bytes into a sequence it crashed on.
TEST(KeyDecoder, LeftoverEscNeverJoinsLaterBytes) {
  struct Chunk {
    std::uint64_t after_ms;  // since the previous chunk
    std::string bytes;
  };
  const std::vector<std::vector<Chunk>> cases = {
      {{0, "\x1bP\x1b"}, {2 * KeyDecoder::kEscapeWaitMs, "["}, {10, "!"}, {10, "A"}},  // Esc left by the timeout
      {{0, "\x1b\xb5[!!"}, {10, "A"}},       // an Esc whose next byte is dropped
      {{0, "\x1b\x1b[!A"}, {10, "[!A"}},     // an Esc before a dropped sequence
  };
  for (const auto& chunks : cases) {
    KeyDecoder d = Local();
    std::uint64_t now = 0;
    for (const Chunk& c : chunks) {
      now += c.after_ms;
      d.Feed(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), now);
    }
    Drain(d);  // what the keys are matters less than getting here
  }
}

// Found by fuzzing the library used before: the first byte of a UTF-8 character,
// given up at the timeout, left its later bytes to come as strays; one of them (9Bh)
// was then read as an 8-bit CSI. Those bytes are dropped, also where a full key
// queue cuts a long input.
TEST(KeyDecoder, TheRestOfACharacterCutOffByATimeoutIsDropped) {
  KeyDecoder d = Local();
  const std::uint8_t lead[] = {0xE4};
  d.Feed(lead, 1, 0);
  const std::uint8_t rest[] = {0x9B, '!', 'P'};
  d.Feed(rest, 3, 2 * KeyDecoder::kEscapeWaitMs);
  d.Tick(4 * KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), (Bytes{'!', 'P'}));

  // A long input fills the key queue; cut it at every point near the queue's end
  // inside characters whose later bytes are 9Bh.
  for (std::size_t fill = 200; fill < 320; ++fill) {
    KeyDecoder cut = Local();
    std::string input = "\x1bP" + std::string(fill, 'x');
    for (int i = 0; i < 8; ++i) input += "\xe4\x9b\x9b";
    input += "\x1b\\";
    cut.Feed(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 0);
    cut.Tick(KeyDecoder::kEscapeWaitMs);
    Drain(cut);
    const std::uint8_t a = 'A';
    cut.Feed(&a, 1, 2 * KeyDecoder::kEscapeWaitMs);
    cut.Tick(3 * KeyDecoder::kEscapeWaitMs);
    const Bytes keys = Drain(cut);  // after what the full key queue held back
    ASSERT_FALSE(keys.empty()) << fill;
    EXPECT_EQ(keys.back(), 'A') << fill;
  }
}

// A string sequence longer than any buffer (the library used before refused all
// further bytes after one) does not stop the keys that follow.
TEST(KeyDecoder, AnEndlessStringSequenceDoesNotStopTheKeys) {
  KeyDecoder d = Local();
  const std::string endless = "\x1bP" + std::string(600, 'x') + "\x1b\\";
  d.Feed(reinterpret_cast<const std::uint8_t*>(endless.data()), endless.size(), 0);
  Drain(d);
  const std::string up = "\x1b[A";
  d.Feed(reinterpret_cast<const std::uint8_t*>(up.data()), up.size(), 10);
  const Bytes after = Drain(d);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(Bytes(after.end() - 2, after.end()), Ext(kScanUp));
}

TEST(KeyDecoder, UnfinishedSequenceAfterTheTimeoutIsAltAndTheCharacter) {
  KeyDecoder d = Local();
  const std::uint8_t alt_bracket[] = {27, '['};
  d.Feed(alt_bracket, 2, 0);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.MsUntilDue(10), static_cast<int>(KeyDecoder::kEscapeWaitMs) - 10);
  d.Tick(KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), Ext(0x1A));
}

// The Linux console's own function keys decode whatever TERM says.
TEST(KeyDecoder, TheLinuxConsolesFunctionKeysDecode) {
  KeyDecoder d = Local();
  const std::string f1 = "\x1b[[A";
  d.Feed(reinterpret_cast<const std::uint8_t*>(f1.data()), f1.size(), 0);
  EXPECT_EQ(Drain(d), Ext(kScanF1));
}

}  // namespace
