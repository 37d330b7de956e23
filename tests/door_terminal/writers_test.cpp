// The two-sided writers: what the caller receives and what the local screen shows,
// for each writer in each of the four modes, and the 254/255 line-end rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/session/door_session.h"
#include "door/start/session_start.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/writers.h"
#include "tests/support/door_fixture.h"

namespace {

using door::session;

struct WriterCase {
  const char* name;
  std::function<void()> write;
  bool local;
  bool ansi;
  std::string remote;  // bytes the caller receives
  std::string row1;    // screen row 1 afterwards (it starts as "xxxxxxxx", cursor at 3,1)
  int x, y;            // local cursor afterwards
};

class Writers : public testing_support::DoorFixture, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(Writers, ServeBothSides) {
  const WriterCase& c = GetParam();
  StartRemoteAnsiSession();
  session.LocalMode = c.local;
  session.AnsiEnabled = c.ansi;
  screen.Write("xxxxxxxx");
  screen.GotoXY(3, 1);
  c.write();
  EXPECT_EQ(fossil.output, c.remote);
  EXPECT_EQ(ScreenRow(1), c.row1);
  EXPECT_EQ(screen.WhereX(), c.x);
  EXPECT_EQ(screen.WhereY(), c.y);
}

void Write() { door::DoorWrite("ab\x1b[1mc"); }
void WriteLine() { door::DoorWriteLine("abc"); }
void NewLine() { door::DoorNewLine(); }
void ClearEol() { door::DoorClearEol(); }
void Goto() { door::DoorGotoXY(5, 12); }
void GotoOutside() { door::DoorGotoXY(0, 30); }
void GotoColumn() { door::DoorGotoColumn(6); }
void GotoColumnOne() { door::DoorGotoColumn(1); }
void GotoColumnOutside() { door::DoorGotoColumn(99); }

const std::string kShownRaw = "xxab\x1b[1mc";

INSTANTIATE_TEST_SUITE_P(
    Table, Writers,
    ::testing::Values(
        WriterCase{"WriteRemoteAnsi", Write, false, true, "ab\x1b[1mc", "xxabcxxx", 6, 1},
        WriterCase{"WriteRemotePlain", Write, false, false, "ab\x1b[1mc", kShownRaw, 10, 1},
        WriterCase{"WriteLocalAnsi", Write, true, true, "", "xxabcxxx", 6, 1},
        WriterCase{"WriteLocalPlain", Write, true, false, "", kShownRaw, 10, 1},
        WriterCase{"WriteLineRemoteAnsi", WriteLine, false, true, "abc\r\n", "xxabcxxx", 1, 2},
        WriterCase{"WriteLineRemotePlain", WriteLine, false, false, "abc\r\n", "xxabcxxx", 1, 2},
        WriterCase{"WriteLineLocalAnsi", WriteLine, true, true, "", "xxabcxxx", 1, 2},
        WriterCase{"NewLineRemoteAnsi", NewLine, false, true, "\r\n", "xxxxxxxx", 1, 2},
        WriterCase{"NewLineRemotePlain", NewLine, false, false, "\r\n", "xxxxxxxx", 1, 2},
        WriterCase{"NewLineLocalPlain", NewLine, true, false, "", "xxxxxxxx", 1, 2},
        WriterCase{"ClearEolRemoteAnsi", ClearEol, false, true, "\x1b[K", "xx", 3, 1},
        WriterCase{"ClearEolRemotePlain", ClearEol, false, false, "", "xx", 3, 1},
        WriterCase{"ClearEolLocalAnsi", ClearEol, true, true, "", "xx", 3, 1},
        WriterCase{"GotoRemoteAnsi", Goto, false, true, "\x1b[12;5H", "xxxxxxxx", 5, 12},
        WriterCase{"GotoRemotePlain", Goto, false, false, "", "xxxxxxxx", 3, 1},
        WriterCase{"GotoLocalAnsi", Goto, true, true, "", "xxxxxxxx", 5, 12},
        WriterCase{"GotoOutsideIsSentUnclampedButNotMadeLocally", GotoOutside, false, true, "\x1b[30;0H",
                   "xxxxxxxx", 3, 1},
        // A column of the cursor's row: the caller is sent no row, only moves along its own.
        WriterCase{"GotoColumnRemoteAnsi", GotoColumn, false, true, "\r\x1b[5C", "xxxxxxxx", 6, 1},
        WriterCase{"GotoColumnOneRemoteAnsi", GotoColumnOne, false, true, "\r", "xxxxxxxx", 1, 1},
        WriterCase{"GotoColumnRemotePlain", GotoColumn, false, false, "", "xxxxxxxx", 3, 1},
        WriterCase{"GotoColumnLocalAnsi", GotoColumn, true, true, "", "xxxxxxxx", 6, 1},
        WriterCase{"GotoColumnOutsideIsSentButNotMadeLocally", GotoColumnOutside, false, true, "\r\x1b[98C",
                   "xxxxxxxx", 3, 1}),
    [](const ::testing::TestParamInfo<WriterCase>& p) { return std::string(p.param.name); });

// The line end is appended within the 255-character limit, on each side on its own;
// the console's own line end is always written.
struct LineEndCase {
  int length;
  bool ansi;
  std::string remote_tail;  // the last bytes the caller receives
  int x, y;                 // local cursor afterwards
};

class LineEndRule : public testing_support::DoorFixture, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndRule, CutsEachSideAt255) {
  const LineEndCase& c = GetParam();
  StartRemoteAnsiSession();
  session.AnsiEnabled = c.ansi;
  door::DoorWriteLine(common::Text(std::string(static_cast<std::size_t>(c.length), 'x')));
  ASSERT_LE(fossil.output.size(), 255u);
  EXPECT_EQ(fossil.output.substr(fossil.output.size() - 2), c.remote_tail);
  EXPECT_EQ(screen.WhereX(), c.x);
  EXPECT_EQ(screen.WhereY(), c.y);
}

// 240 characters fill rows 1-3; the rest stands on row 4.
INSTANTIATE_TEST_SUITE_P(Lengths, LineEndRule,
                         ::testing::Values(LineEndCase{253, true, "\r\n", 1, 5},   // LF CR fed locally
                                           LineEndCase{254, true, "x\r", 15, 5},   // only the LF locally
                                           LineEndCase{255, true, "xx", 16, 4},    // no line end
                                           LineEndCase{254, false, "x\r", 1, 5},   // console line end
                                           LineEndCase{255, false, "xx", 1, 5}));

// A run is what the same bytes give one DoorWrite each, both sides alike: a position
// request's answer follows the request, not the run, from whatever state the
// interpreter was left in before it.
class WriteRun : public testing_support::DoorFixture {
 protected:
  struct Sides {
    std::string remote;
    std::string row1;
    int x;
  };
  Sides Written(const std::string& before, const std::string& run, bool ansi, bool as_run) {
    StartRemoteAnsiSession();
    session.AnsiEnabled = ansi;
    session.AnsiEscSeen = session.AnsiCsiSeen = false;  // no sequence left from the last call
    session.AnsiParams.Clear();
    screen.GotoXY(3, 1);
    door::DoorWrite(common::Text(before));
    fossil.output.clear();
    if (as_run) {
      door::DoorWriteRun(run);
    } else {
      for (char c : run) door::DoorWrite(common::Text(c));
    }
    return Sides{fossil.output, ScreenRow(1), screen.WhereX()};
  }
};

TEST_F(WriteRun, GivesBothSidesWhatOneByteAtATimeGives) {
  struct Case {
    const char* before;
    const char* run;
  } cases[] = {
      {"", "plain text\r\nand more"},
      {"", "ab\x1b[6ncd"},
      {"", "\x1b[6n\x1b[6n\x1b[6n"},
      {"", "x\x1b[1;33mn\x1b[2;5nyz"},   // an n outside a sequence, a request with numbers
      {"\x1b", "[6nq"},                  // the request began before the run
      {"\x1b[1;", "6n"},
      {"", "\x1bn\x1b[6"},               // ESC n is no request; the run ends inside one
  };
  for (const Case& c : cases) {
    for (bool ansi : {true, false}) {
      SCOPED_TRACE(std::string(c.before) + c.run + (ansi ? " ansi" : " plain"));
      const Sides single = Written(c.before, c.run, ansi, false);
      const Sides run = Written(c.before, c.run, ansi, true);
      EXPECT_EQ(run.remote, single.remote);
      EXPECT_EQ(run.row1, single.row1);
      EXPECT_EQ(run.x, single.x);
    }
  }
  EXPECT_EQ(Written("", "ab\x1b[6ncd", true, true).remote, "ab\x1b[6n\x1b[1;5Rcd") << "answered in place";
}

// The host calls take the port from the door kit: every writer, the colours, the
// key wait and the exit handler name the session's ComPort, never another port.
class FossilPort : public testing_support::DoorFixture {};

TEST_F(FossilPort, EveryCallNamesTheSessionsPort) {
  StartRemoteAnsiSession();
  session.ComPort = 2;  // COM3
  door::DoorWrite("a");
  door::DoorWriteLine("b");
  door::DoorClearEol();
  door::DoorGotoXY(5, 6);
  door::SetForeground(4);
  door::SetBackground(1);
  fossil.Type("k");
  EXPECT_TRUE(door::KeyAvailable());
  std::uint8_t key = 0;
  door::GetKey(key);
  EXPECT_EQ(key, 'k');
  door::DoorExitHandler();
  for (int function : {0x01, 0x02, 0x03, 0x05, 0x08}) {
    EXPECT_GT(fossil.CountCalls(static_cast<std::uint8_t>(function)), 0) << "function " << function;
  }
  for (const auto& c : fossil.calls) EXPECT_EQ(c.regs.dx, 2) << "function " << int(c.function);
}

}  // namespace
