// The key decoder as the caller's bytes use it: the sequences of common terminals
// into PC keys, cut at every byte, the lone Esc's wait on a manual clock, unknown
// sequences dropped whole, and bytes outside sequences passed unchanged.
#include "common/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/key_table.h"

namespace {

using common::KeyDecoder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kStart = 5000;

Bytes Drain(KeyDecoder& d) {
  Bytes out;
  while (d.HasKey()) out.push_back(d.TakeKey());
  return out;
}

void Feed(KeyDecoder& d, const std::string& s, std::uint64_t now) {
  d.Feed(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), now);
}

// The keys of input fed whole, after a quiet spell as long as the wait.
Bytes Decode(const std::string& input) {
  KeyDecoder d;
  Feed(d, input, kStart);
  d.Tick(kStart + KeyDecoder::kEscapeWaitMs);
  return Drain(d);
}

Bytes Ext(std::uint8_t scan) { return {0, scan}; }

struct SequenceCase {
  const char* name;
  std::string input;
  Bytes expected;
};

// Every sequence of the table, and the modified forms, as each terminal sends them.
const SequenceCase kSequenceCases[] = {
    {"XtermUp", "\x1b[A", Ext(common::kScanUp)},
    {"XtermDown", "\x1b[B", Ext(common::kScanDown)},
    {"XtermRight", "\x1b[C", Ext(common::kScanRight)},
    {"XtermLeft", "\x1b[D", Ext(common::kScanLeft)},
    {"ApplicationUp", "\x1bOA", Ext(common::kScanUp)},
    {"ApplicationDown", "\x1bOB", Ext(common::kScanDown)},
    {"ApplicationRight", "\x1bOC", Ext(common::kScanRight)},
    {"ApplicationLeft", "\x1bOD", Ext(common::kScanLeft)},
    {"XtermHome", "\x1b[H", Ext(common::kScanHome)},
    {"XtermEnd", "\x1b[F", Ext(common::kScanEnd)},
    {"ApplicationHome", "\x1bOH", Ext(common::kScanHome)},
    {"ApplicationEnd", "\x1bOF", Ext(common::kScanEnd)},
    {"Vt220Home", "\x1b[1~", Ext(common::kScanHome)},
    {"Vt220Insert", "\x1b[2~", Ext(common::kScanIns)},
    {"Vt220Delete", "\x1b[3~", Ext(common::kScanDel)},
    {"Vt220End", "\x1b[4~", Ext(common::kScanEnd)},
    {"Vt220PageUp", "\x1b[5~", Ext(common::kScanPgUp)},
    {"Vt220PageDown", "\x1b[6~", Ext(common::kScanPgDn)},
    {"RxvtHome", "\x1b[7~", Ext(common::kScanHome)},
    {"RxvtEnd", "\x1b[8~", Ext(common::kScanEnd)},
    {"BbsEnd", "\x1b[K", Ext(common::kScanEnd)},
    {"BbsInsert", "\x1b[@", Ext(common::kScanIns)},
    {"BbsPageUp", "\x1b[V", Ext(common::kScanPgUp)},
    {"BbsPageDown", "\x1b[U", Ext(common::kScanPgDn)},
    {"KeypadCentre", "\x1b[E", Ext(common::kScanCentre)},
    {"LinuxKeypadCentre", "\x1b[G", Ext(common::kScanCentre)},
    {"XtermF1", "\x1bOP", Ext(common::kScanF1)},
    {"XtermF4", "\x1bOS", Ext(0x3E)},
    {"PuttyF1", "\x1b[11~", Ext(common::kScanF1)},
    {"PuttyF4", "\x1b[14~", Ext(0x3E)},
    {"LinuxF1", "\x1b[[A", Ext(common::kScanF1)},
    {"LinuxF5", "\x1b[[E", Ext(0x3F)},
    {"SynctermF5", "\x1bOt", Ext(0x3F)},
    {"F5", "\x1b[15~", Ext(0x3F)},
    {"F6", "\x1b[17~", Ext(0x40)},
    {"F9", "\x1b[20~", Ext(0x43)},
    {"F10", "\x1b[21~", Ext(common::kScanF10)},
    {"F11", "\x1b[23~", Ext(common::kScanF11)},
    {"F12", "\x1b[24~", Ext(common::kScanF12)},
    {"Vt220F13IsShiftF3", "\x1b[25~", Ext(0x56)},
    {"Vt220F20IsShiftF10", "\x1b[34~", Ext(0x5D)},
    {"ShiftTab", "\x1b[Z", Ext(common::kScanShiftTab)},
    {"KeypadEnter", "\x1bOM", {13}},
    {"KeypadDigit", "\x1bOp", {'0'}},
    {"KeypadPlus", "\x1bOk", {'+'}},
    // xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl.
    {"CtrlUp", "\x1b[1;5A", Ext(common::kScanCtrlUp)},
    {"AltLeft", "\x1b[1;3D", Ext(common::kScanAltLeft)},
    {"ShiftRightIsRight", "\x1b[1;2C", Ext(common::kScanRight)},
    {"CtrlHome", "\x1b[1;5H", Ext(common::kScanCtrlHome)},
    {"CtrlDelete", "\x1b[3;5~", Ext(common::kScanCtrlDel)},
    {"AltPageDown", "\x1b[6;3~", Ext(common::kScanAltPgDn)},
    {"ShiftF1", "\x1b[1;2P", Ext(common::kScanShiftF1)},
    {"CtrlF5", "\x1b[15;5~", Ext(0x62)},
    {"AltF12", "\x1b[24;3~", Ext(0x8C)},
    {"OldXtermShiftF1", "\x1bO2P", Ext(common::kScanShiftF1)},
    {"MetaIgnored", "\x1b[1;9A", Ext(common::kScanUp)},
};

class CallerSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CallerSequences, DecodeToThePcKey) { EXPECT_EQ(Decode(GetParam().input), GetParam().expected); }

// A sequence cut at every byte, the parts fed a little apart, decodes the same.
TEST_P(CallerSequences, DecodeTheSameCutAtEveryByte) {
  const std::string& input = GetParam().input;
  for (std::size_t cut = 1; cut < input.size(); ++cut) {
    KeyDecoder d;
    Feed(d, input.substr(0, cut), kStart);
    EXPECT_FALSE(d.HasKey()) << "cut at " << cut;
    Feed(d, input.substr(cut), kStart + KeyDecoder::kEscapeWaitMs - 1);
    EXPECT_EQ(Drain(d), GetParam().expected) << "cut at " << cut;
    EXPECT_FALSE(d.Pending());
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CallerSequences, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& p) { return std::string(p.param.name); });

// A stream of keys cut in two anywhere decodes as it does whole: nothing lost,
// nothing reordered.
TEST(CallerKeys, StreamCutAnywhereKeepsEveryKeyInOrder) {
  const std::string stream = "ab\x1b[A\x1bOD\x1b[3~c\x1b[1;5C\x1b[[B\x9b\xff\x1b\rd\x1b[12;40Re";
  const Bytes whole = Decode(stream);
  ASSERT_EQ(whole, (Bytes{'a', 'b', 0, common::kScanUp, 0, common::kScanLeft, 0, common::kScanDel, 'c', 0,
                          common::kScanCtrlRight, 0, 0x3C, 0x9B, 0xFF, 27, 13, 'd', 'e'}));
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    KeyDecoder d;
    Feed(d, stream.substr(0, cut), kStart);
    Feed(d, stream.substr(cut), kStart + 10);
    d.Tick(kStart + 10 + KeyDecoder::kEscapeWaitMs);
    EXPECT_EQ(Drain(d), whole) << "cut at " << cut;
  }
}

// Bytes outside sequences pass unchanged: CP437 from the port, DEL, controls and
// 8-bit CSI (a CP437 character on the caller's side) included.
TEST(CallerKeys, BytesOutsideSequencesPassUnchanged) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 27) all.push_back(static_cast<char>(b));
  }
  const Bytes out = Decode(all);
  EXPECT_EQ(out, Bytes(all.begin(), all.end()));
}

TEST(CallerKeys, LoneEscapeComesAfterItsWait) {
  KeyDecoder d;
  Feed(d, "\x1b", kStart);
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.MsUntilDue(kStart + 30), static_cast<int>(KeyDecoder::kEscapeWaitMs) - 30);
  d.Tick(kStart + KeyDecoder::kEscapeWaitMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Tick(kStart + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), Bytes{27});
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.MsUntilDue(kStart + 1000), -1);
}

// An Esc whose next byte cannot continue a sequence comes at once; Esc Esc is two
// Escapes; a letter after the wait is a key of its own.
TEST(CallerKeys, EscapeComesAtOnceWhenTheNextByteCannotContinue) {
  const std::pair<std::string, Bytes> cases[] = {
      {"\x1bx", {27, 'x'}},
      {"\x1b\r", {27, 13}},
      {"\x1b\x1b", {27}},  // and the second waits
      {"\x1b\x9b", {27, 0x9B}},
  };
  for (const auto& [input, expected] : cases) {
    KeyDecoder d;
    Feed(d, input, kStart);
    EXPECT_EQ(Drain(d), expected) << testing::PrintToString(input);
  }
  KeyDecoder d;
  Feed(d, "\x1b", kStart);
  Feed(d, "[A", kStart + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), (Bytes{27, '[', 'A'})) << "too late to be one key";
}

// An unfinished sequence ends with its wait: Esc and its one character as typed,
// anything longer dropped; nothing waits past the wait.
TEST(CallerKeys, UnfinishedSequencesEndWithTheirWait) {
  const std::pair<std::string, Bytes> cases[] = {
      {"\x1b[", {27, '['}},
      {"\x1bO", {27, 'O'}},
      {"\x1b[1;5", {}},
      {"\x1b[[", {}},
      {"\x1b[" + std::string(100, '1'), {}},
  };
  for (const auto& [input, expected] : cases) {
    KeyDecoder d;
    Feed(d, input, kStart);
    EXPECT_TRUE(d.Pending());
    d.Tick(kStart + KeyDecoder::kEscapeWaitMs);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(Drain(d), expected) << testing::PrintToString(input);
    Feed(d, "A", kStart + 2 * KeyDecoder::kEscapeWaitMs);
    EXPECT_EQ(Drain(d), Bytes{'A'}) << "the next byte is a key of its own";
  }
}

// Sequences that are no key are dropped whole, never typed; what follows decodes.
TEST(CallerKeys, UnknownSequencesAreDroppedWhole) {
  const std::string cases[] = {
      "\x1b[99x",          "\x1b[?1;2c",         "\x1b[>0;95;0c",    "\x1b[200~", "\x1b[I",
      "\x1b[12;40R",       "\x1b[1;1R",          "\x1b[1;17A",       "\x1b[1;0A", "\x1b[2;5A",
      "\x1b[1234~",        "\x1b[1;2;3A",        "\x1bOz",           "\x1b[[1~",  "\x1b[ q",
      "\x1b[" + std::string(40, '1') + "A",      "\x1b[28888888888888888888u",
  };
  for (const std::string& input : cases) {
    EXPECT_EQ(Decode(input + "x"), Bytes{'x'}) << testing::PrintToString(input);
  }
}

// A broken-off sequence drops what it held; the byte that broke it is taken afresh.
TEST(CallerKeys, BrokenOffSequenceKeepsTheByteThatBrokeIt) {
  EXPECT_EQ(Decode("\x1b[1;\x01z"), (Bytes{1, 'z'}));
  EXPECT_EQ(Decode("\x1b[12\x1b[A"), Ext(common::kScanUp));
  EXPECT_EQ(Decode("\x1b[\r"), (Bytes{27, '[', 13}));
}

// A DOS terminal's extended key, 0 and the scan code, stays one key; a 0 alone is
// Ctrl-@, and a byte that is no scan code makes no key.
TEST(CallerKeys, ZeroAndScanCodeIsOneExtendedKey) {
  EXPECT_EQ(Decode(std::string("\0H\0\x3b", 4)), (Bytes{0, common::kScanUp, 0, common::kScanF1}));
  EXPECT_EQ(Decode(std::string("\0", 1)), Ext(common::kScanCtrlAt));
  EXPECT_EQ(Decode(std::string("\0\xff", 2) + "a"), Bytes{'a'});
}

// Floods of Esc, of unfinished sequences and of one endless sequence hold at most
// one sequence's bytes: the decoder's size is fixed, and the keys after come.
TEST(CallerKeys, FloodsStayBounded) {
  KeyDecoder d;
  std::uint64_t now = kStart;
  for (int i = 0; i < 100000; ++i) {
    Feed(d, "\x1b", now);
    Drain(d);
  }
  Feed(d, "\x1b[" + std::string(1 << 20, '9'), now);
  Drain(d);
  for (int i = 0; i < 10000; ++i) Feed(d, "\x1b[1;", ++now);
  Drain(d);
  Feed(d, "A", now + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(Drain(d), Bytes{'A'});
  static_assert(sizeof(KeyDecoder) < 512, "no storage grows with the input");
}

// A full queue drops whole keys; InputRoom says how much may be fed without that.
TEST(CallerKeys, FullQueueDropsWholeKeysAndInputRoomKeepsBelowIt) {
  KeyDecoder d;
  std::string ups;
  for (int i = 0; i < 200; ++i) ups += "\x1b[A";
  Feed(d, ups, kStart);
  const Bytes out = Drain(d);
  ASSERT_EQ(out.size(), KeyDecoder::kQueueBytes);
  for (std::size_t i = 0; i < out.size(); i += 2) EXPECT_EQ(out[i + 1], common::kScanUp);

  KeyDecoder e;
  Feed(e, "\x1b[", kStart);
  const std::string rest(e.InputRoom(), '\x01');
  Feed(e, rest, kStart);  // the Esc [ broken off gives two keys more
  EXPECT_EQ(Drain(e).size(), 2 + rest.size()) << "every key kept";
}

// The key table alone: every scan code it gives is one the PC keyboard has.
TEST(KeyTable, GivesOnlyPcScanCodes) {
  for (const SequenceCase& c : kSequenceCases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.input.data());
    const common::PcKey key = common::KeyForSequence(bytes, c.input.size());
    EXPECT_TRUE(key.IsKey()) << c.name;
    if (key.character == 0) {
      EXPECT_TRUE(common::IsPcScanCode(key.scan)) << c.name;
    }
  }
  for (int b = 0; b < 256; ++b) {
    const common::PcKey alt = common::AltKeyFor(static_cast<std::uint8_t>(b));
    if (alt.IsKey()) {
      EXPECT_TRUE(common::IsPcScanCode(alt.scan)) << b;
    }
  }
}

}  // namespace
