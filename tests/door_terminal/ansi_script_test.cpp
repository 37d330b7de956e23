// Scripted tests of the local ANSI interpreter, read from scripts/*.test: setup
// lines, PUSH lines that feed bytes through AnsiFeed, and ?expectation lines. Every
// script runs whole, then with every PUSH cut in two at every byte offset, then one
// byte at a time: a sequence split across texts must act the same.
//
//   TEST name                  starts a script (remote ANSI session, window rows
//                              1-24, attribute 07, colour state 15 on 0)
//   LOCAL                      no remote side
//   CURSOR x,y  WINDOW l,t,r,b  ATTR hh  FILL c      setup of the local screen
//   PUSH "bytes"               \e \r \n \t \f \b \\ \" \xHH escapes
//   REPEAT n "bytes"           PUSH of bytes repeated n times
//   ?cursor = x,y              window-relative cursor
//   ?window = l,t,r,b          screen rows and columns
//   ?attr = hh                 the current local attribute
//   ?cell c,r = 'ch' hh        one screen cell (attribute optional)
//   ?row r = "text"            screen row, trailing blanks removed
//   ?rows a-b = 'ch' hh        every cell of screen rows a to b
//   ?fossil = "bytes"          everything the caller received
//   ?params = "text"  ?params_length = n  ?state = normal|escape|csi  ?colour = fg,bg,bold|plain
//   ?values = a,b,c,d          the AnsiValues slots
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "tests/support/door_fixture.h"

#ifndef VORLASK_TERMINAL_SCRIPTS
#error "VORLASK_TERMINAL_SCRIPTS names the script folder"
#endif

namespace {

using door::session;

struct Step {
  std::string keyword;  // TEST lines excluded; "?cursor" and the like for expectations
  std::string args;     // the rest of the line
  std::string bytes;    // PUSH: the decoded bytes
  int line = 0;
};

struct Script {
  std::string name;
  std::string file;
  std::vector<Step> steps;
};

// Decodes a quoted string with escapes; pos starts at the opening quote and ends
// after the closing one.
std::string Unquote(const std::string& s, std::size_t& pos) {
  const char quote = s[pos++];
  std::string out;
  while (pos < s.size() && s[pos] != quote) {
    char c = s[pos++];
    if (c != '\\' || pos >= s.size()) {
      out.push_back(c);
      continue;
    }
    c = s[pos++];
    switch (c) {
      case 'e': out.push_back('\x1b'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'f': out.push_back('\f'); break;
      case 'b': out.push_back('\b'); break;
      case 'x':
        out.push_back(static_cast<char>(std::stoi(s.substr(pos, 2), nullptr, 16)));
        pos += 2;
        break;
      default: out.push_back(c); break;
    }
  }
  ++pos;
  return out;
}

std::vector<Script> LoadScripts() {
  std::vector<Script> scripts;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VORLASK_TERMINAL_SCRIPTS)) {
    if (entry.path().extension() == ".test") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string::npos || line[start] == '#') continue;
      line = line.substr(start);
      const std::size_t space = line.find(' ');
      Step step;
      step.keyword = line.substr(0, space);
      step.args = space == std::string::npos ? "" : line.substr(space + 1);
      step.line = number;
      if (step.keyword == "TEST") {
        std::string name;
        for (char c : step.args) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        scripts.push_back({path.stem().string() + "_" + name, path.filename().string(), {}});
        continue;
      }
      if (step.keyword == "PUSH" || step.keyword == "REPEAT") {
        std::size_t q = step.args.find('"');
        std::string bytes = Unquote(step.args, q);
        if (step.keyword == "REPEAT") {
          const int n = std::stoi(step.args);
          step.bytes.clear();
          for (int i = 0; i < n; ++i) step.bytes += bytes;
        } else {
          step.bytes = bytes;
        }
        step.keyword = "PUSH";
      }
      if (!scripts.empty()) scripts.back().steps.push_back(step);
    }
  }
  return scripts;
}

// How the PUSH bytes are handed over in one run.
struct Feeding {
  std::size_t split = 0;  // 0: whole; n: cut at n; SIZE_MAX: one byte at a time
  std::string Describe() const {
    if (split == 0) return "whole";
    if (split == SIZE_MAX) return "byte by byte";
    return "split at " + std::to_string(split);
  }
};

// The comma-separated numbers at the start of s (a word such as "bold" ends them).
std::vector<int> Numbers(const std::string& s) {
  std::vector<int> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, ',')) {
    const std::size_t digit = cur.find_first_of("-0123456789");
    if (digit == std::string::npos) break;
    out.push_back(std::stoi(cur.substr(digit)));
  }
  return out;
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Shown by GoogleTest in place of a byte dump.
void PrintTo(const Script& script, std::ostream* os) { *os << script.file << ": " << script.name; }

class AnsiScript : public testing_support::DoorFixture, public ::testing::WithParamInterface<Script> {
 protected:
  void Fresh() {
    screen.Reset();
    session = door::DoorSession{};
    StartRemoteAnsiSession();
    fossil.output.clear();
    fossil.calls.clear();
  }

  void Feed(const std::string& bytes, const Feeding& f) {
    auto feed = [](const std::string& part) { door::AnsiFeed(common::Text(part)); };
    if (f.split == SIZE_MAX) {
      for (char c : bytes) feed(std::string(1, c));
    } else if (f.split == 0 || f.split >= bytes.size()) {
      feed(bytes);
    } else {
      feed(bytes.substr(0, f.split));
      feed(bytes.substr(f.split));
    }
  }

  // The screen cell and row checks read video memory in screen coordinates.
  std::string Row(int row) const { return ScreenRow(row); }

  void Check(const Step& s, const std::string& where) {
    const std::size_t eq = s.args.find('=');
    const std::string lhs = s.args.substr(0, eq == std::string::npos ? 0 : eq);
    std::string rhs = eq == std::string::npos ? s.args : s.args.substr(eq + 1);
    rhs.erase(0, rhs.find_first_not_of(' '));
    const std::string at = where + ", line " + std::to_string(s.line);
    if (s.keyword == "?cursor") {
      const std::vector<int> v = Numbers(rhs);
      EXPECT_EQ(screen.WhereX(), v[0]) << at;
      EXPECT_EQ(screen.WhereY(), v[1]) << at;
    } else if (s.keyword == "?window") {
      const std::vector<int> v = Numbers(rhs);
      EXPECT_EQ(screen.WindowLeft(), v[0]) << at;
      EXPECT_EQ(screen.WindowTop(), v[1]) << at;
      EXPECT_EQ(screen.WindowRight(), v[2]) << at;
      EXPECT_EQ(screen.WindowBottom(), v[3]) << at;
    } else if (s.keyword == "?attr") {
      EXPECT_EQ(screen.TextAttr(), std::stoi(rhs, nullptr, 16)) << at;
    } else if (s.keyword == "?cell" || s.keyword == "?rows") {
      CheckCells(s.keyword, lhs, rhs, at);
    } else if (s.keyword == "?row") {
      std::size_t q = rhs.find('"');
      EXPECT_EQ(Printable(Row(std::stoi(lhs))), Printable(Unquote(rhs, q))) << at;
    } else if (s.keyword == "?fossil") {
      std::size_t q = rhs.find('"');
      EXPECT_EQ(Printable(fossil.output), Printable(Unquote(rhs, q))) << at;
    } else if (s.keyword == "?params") {
      std::size_t q = rhs.find('"');
      EXPECT_EQ(Printable(session.AnsiParams.Str()), Printable(Unquote(rhs, q))) << at;
    } else if (s.keyword == "?params_length") {
      EXPECT_EQ(session.AnsiParams.Length(), static_cast<std::size_t>(std::stoi(rhs))) << at;
    } else if (s.keyword == "?state") {
      const char* state = !session.AnsiEscSeen ? "normal" : (session.AnsiCsiSeen ? "csi" : "escape");
      EXPECT_EQ(state, rhs) << at;
    } else if (s.keyword == "?colour") {
      const std::vector<int> v = Numbers(rhs);
      EXPECT_EQ(session.AnsiForeground, v[0]) << at;
      EXPECT_EQ(session.AnsiBackground, v[1]) << at;
      EXPECT_EQ(session.AnsiBold, rhs.find("bold") != std::string::npos) << at;
    } else if (s.keyword == "?values") {
      const std::vector<int> v = Numbers(rhs);
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(session.AnsiValues[i], v[i]) << at << " slot " << i + 1;
    } else {
      ADD_FAILURE() << "unknown expectation " << s.keyword << " at " << at;
    }
  }

  // ?cell c,r = 'x' hh   or   ?rows a-b = 'x' hh
  void CheckCells(const std::string& keyword, const std::string& lhs, const std::string& rhs, const std::string& at) {
    std::size_t q = rhs.find('\'');
    const std::string ch = Unquote(rhs, q);
    const std::string attr_text = rhs.substr(q);
    const bool has_attr = attr_text.find_first_not_of(' ') != std::string::npos;
    const int attr = has_attr ? std::stoi(attr_text, nullptr, 16) : -1;
    int col_first = 1, col_last = 80, row_first, row_last;
    if (keyword == "?cell") {
      const std::vector<int> v = Numbers(lhs);
      col_first = col_last = v[0];
      row_first = row_last = v[1];
    } else {
      row_first = std::stoi(lhs);
      row_last = std::stoi(lhs.substr(lhs.find('-') + 1));
    }
    for (int r = row_first; r <= row_last; ++r) {
      for (int c = col_first; c <= col_last; ++c) {
        if (screen.CharAt(c, r) != static_cast<std::uint8_t>(ch[0]) ||
            (has_attr && screen.AttrAt(c, r) != attr)) {
          ADD_FAILURE() << at << ": cell " << c << "," << r << " holds '" << Printable(std::string(1, static_cast<char>(screen.CharAt(c, r))))
                        << "' " << std::hex << int(screen.AttrAt(c, r));
          return;
        }
      }
    }
  }

  void Setup(const Step& s) {
    if (s.keyword == "LOCAL") {
      session.LocalMode = true;
    } else if (s.keyword == "CURSOR") {
      const std::vector<int> v = Numbers(s.args);
      screen.GotoXY(v[0], v[1]);
    } else if (s.keyword == "WINDOW") {
      const std::vector<int> v = Numbers(s.args);
      screen.SetWindow(v[0], v[1], v[2], v[3]);
    } else if (s.keyword == "ATTR") {
      screen.SetTextAttr(static_cast<std::uint8_t>(std::stoi(s.args, nullptr, 16)));
    } else if (s.keyword == "FILL") {
      std::uint8_t* video = screen.VideoMemory();
      for (int i = 0; i < platform::TextScreen::kVideoBytes; i += 2) video[i] = static_cast<std::uint8_t>(s.args[0]);
    } else {
      ADD_FAILURE() << "unknown step " << s.keyword << " at line " << s.line;
    }
  }

  void Run(const Script& script, const Feeding& f) {
    Fresh();
    const std::string where = script.file + " (" + f.Describe() + ")";
    for (const Step& s : script.steps) {
      if (s.keyword == "PUSH") {
        Feed(s.bytes, f);
      } else if (s.keyword[0] == '?') {
        Check(s, where);
      } else {
        Setup(s);
      }
    }
  }
};

TEST_P(AnsiScript, Runs) {
  const Script& script = GetParam();
  std::size_t longest = 0;
  for (const Step& s : script.steps) longest = std::max(longest, s.bytes.size());
  Run(script, Feeding{0});
  if (HasFailure()) return;
  for (std::size_t k = 1; k < longest; ++k) {
    Run(script, Feeding{k});
    if (HasFailure()) return;
  }
  Run(script, Feeding{SIZE_MAX});
}

INSTANTIATE_TEST_SUITE_P(Scripts, AnsiScript, ::testing::ValuesIn(LoadScripts()),
                         [](const ::testing::TestParamInfo<Script>& p) { return p.param.name; });

}  // namespace
