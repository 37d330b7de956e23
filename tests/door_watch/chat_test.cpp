// Chat scripts: keys from each side in order, then what the caller must have
// received and what the local screen must show. Each file in chat_scripts/ is one
// chat, opened by the sysop's Alt-C inside a GetKey call made by the test.
//
// Script lines (blank lines and lines starting with # are skipped):
//   session remote | local | remote-plain   the session type (remote-plain: ANSI off)
//   sysop "..."        keys from the local keyboard; a NUL and the byte after it are
//                      one extended key
//   caller "..."       bytes from the caller, one key each
//   caller-gets "..."  the bytes the caller receives, all such lines joined
//   row N "..."        local screen row N, trailing blanks removed
//   colours N "..."    foreground of row N's cells from column 1, one hex digit each
//                      ('.' skips a cell)
// Inside quotes: \e \r \n \b \\ \" \xHH, {alt-c}, {banner} and {bye} for the chat's
// opening and closing bytes in an ANSI session, and {N*text} for text repeated N times.
#include "door/watch/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/start/session_hooks.h"
#include "door/terminal/key_input.h"
#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;
using vorlask_testing::RecordingFossil;

// What the caller gets when the chat opens in an ANSI session: the black
// background, an empty line, the banner in blue and light blue, light blue for typing.
const std::string kBanner =
    "\x1b[40m\r\n\x1b[0;34m[\x1b[1;34mYou are now in CHAT, ALT-C quits\x1b[0;34m]\r\n\x1b[1;34m";
// The farewell in light magenta; the colour at entry follows it in each script.
const std::string kBye = "\x1b[1;35mChat with ya later..\r\n";
// The key the test's own GetKey call must get once the chat is over.
constexpr char kAfterChatKey = '~';

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw ScriptError(std::string("bad hex digit ") + c);
}

// Decodes the escapes and tokens of a quoted script string.
std::string Decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      const char e = s[++i];
      switch (e) {
        case 'e': out += '\x1b'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'b': out += '\b'; break;
        case 'x':
          if (i + 2 >= s.size()) throw ScriptError("short \\x escape");
          out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
          i += 2;
          break;
        default: out += e; break;
      }
    } else if (c == '{') {
      const std::size_t close = s.find('}', i);
      if (close == std::string::npos) throw ScriptError("unclosed { in " + s);
      const std::string token = s.substr(i + 1, close - i - 1);
      i = close;
      const std::size_t star = token.find('*');
      if (token == "alt-c") {
        out += '\0';
        out += '\x2e';
      } else if (token == "banner") {
        out += kBanner;
      } else if (token == "bye") {
        out += kBye;
      } else if (star != std::string::npos) {
        const std::string piece = Decode(token.substr(star + 1));
        for (int n = std::stoi(token.substr(0, star)); n > 0; --n) out += piece;
      } else {
        throw ScriptError("unknown token {" + token + "}");
      }
    } else {
      out += c;
    }
  }
  return out;
}

struct Key {
  bool remote;
  std::string bytes;  // one byte, or NUL and a scan code
};

struct ExpectedRow {
  int row;
  std::string text;
  bool colours;  // text holds hex foregrounds instead of characters
};

struct Script {
  std::string session = "remote";
  std::deque<Key> keys;
  std::string caller_gets;
  std::vector<ExpectedRow> rows;
};

// The quoted part of a script line, decoded.
std::string Quoted(const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  if (open == std::string::npos || close == open) throw ScriptError("missing quotes: " + line);
  return Decode(line.substr(open + 1, close - open - 1));
}

Script LoadScript(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw ScriptError("cannot open " + path.string());
  Script script;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string directive;
    if (!(words >> directive) || directive[0] == '#') continue;
    if (directive == "session") {
      words >> script.session;
    } else if (directive == "sysop" || directive == "caller") {
      const std::string bytes = Quoted(line);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        Key key{directive == "caller", std::string(1, bytes[i])};
        if (!key.remote && bytes[i] == '\0' && i + 1 < bytes.size()) key.bytes += bytes[++i];
        script.keys.push_back(key);
      }
    } else if (directive == "caller-gets") {
      script.caller_gets += Quoted(line);
    } else if (directive == "row" || directive == "colours") {
      int row = 0;
      words >> row;
      script.rows.push_back({row, Quoted(line), directive == "colours"});
    } else {
      throw ScriptError("unknown directive: " + line);
    }
  }
  return script;
}

// A keyboard that plays the script's keys from both sides in order, one key per
// GetKey call: a caller's byte is handed to the FOSSIL when its turn comes and the
// next key waits until the door has taken it, so no poll ever sees keys from both
// sides at once. It gives up when the script has run dry or is stuck.
class ScriptedKeys final : public platform::Keyboard {
 public:
  ScriptedKeys(std::deque<Key> keys, RecordingFossil& fossil) : keys_(std::move(keys)), fossil_(fossil) {}

  bool KeyWaiting() override { return Step(); }
  std::uint8_t ReadKey() override {
    if (!LocalBytesLeft() && !Step()) return 0;
    return static_cast<std::uint8_t>(current_.bytes[position_++]);
  }

 private:
  enum class State { kIdle, kLocal, kRemoteHanded, kRemoteTaken };
  static constexpr int kMostCalls = 200000;

  bool LocalBytesLeft() const { return state_ == State::kLocal && position_ < current_.bytes.size(); }

  bool Step() {
    if (++calls_ > kMostCalls) throw ScriptError("the chat asked for keys beyond the script");
    switch (state_) {
      case State::kLocal:
        if (LocalBytesLeft()) return true;
        break;  // the local key is used up: this is a new poll
      case State::kRemoteHanded:
        if (!fossil_.input.empty()) return false;
        state_ = State::kRemoteTaken;  // taken in this poll: the next key waits for the next
        return false;
      case State::kRemoteTaken:
        // A caller's Esc waits in the key decoder for the rest of a sequence: the
        // next key waits until the door has it.
        if (door::session.CallerKeys.Pending() || door::session.CallerKeys.HasKey()) return false;
        break;
      case State::kIdle:
        break;
    }
    state_ = State::kIdle;
    if (keys_.empty()) return false;
    current_ = keys_.front();
    keys_.pop_front();
    position_ = 0;
    if (current_.remote) {
      fossil_.input.push_back(static_cast<std::uint8_t>(current_.bytes[0]));
      state_ = State::kRemoteHanded;
      return false;
    }
    state_ = State::kLocal;
    return true;
  }

  std::deque<Key> keys_;
  RecordingFossil& fossil_;
  Key current_{};
  std::size_t position_ = 0;
  State state_ = State::kIdle;
  int calls_ = 0;
};

std::vector<std::filesystem::path> ScriptFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VORLASK_CHAT_SCRIPTS_DIR))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class ChatScript : public DoorFixture, public ::testing::WithParamInterface<std::filesystem::path> {
 protected:
  void StartSession(const std::string& kind) {
    if (kind == "local") {
      StartLocalAnsiSession();
    } else if (kind == "remote" || kind == "remote-plain") {
      StartRemoteAnsiSession();
      if (kind == "remote-plain") {
        door::session.AnsiEnabled = false;
        door::session.GraphicsMode = 1;
      }
    } else {
      throw ScriptError("unknown session " + kind);
    }
    door::InstallKeyHooks();  // Alt-C in the test's GetKey opens the chat, as in a session
  }

  std::string Foregrounds(int row, std::size_t count) const {
    std::string s;
    for (int c = 1; c <= static_cast<int>(count); ++c) s.push_back("0123456789ABCDEF"[screen.AttrAt(c, row) & 0x0F]);
    return s;
  }
};

TEST_P(ChatScript, Plays) {
  Script script = LoadScript(GetParam());
  StartSession(script.session);
  ASSERT_FALSE(script.keys.empty());
  script.keys.push_back({false, std::string(1, kAfterChatKey)});
  ScriptedKeys keys(std::move(script.keys), fossil);
  platform::GetMachine().keyboard = &keys;
  const std::uint8_t colour_at_entry = door::session.CurrentForeground;

  std::uint8_t key = 0;
  try {
    EXPECT_EQ(ExitCodeOf([&] { door::GetKey(key); }), -1);
  } catch (const ScriptError& e) {
    FAIL() << e.what();
  }

  // The chat ran inside that call, and the call went on to return the next key.
  EXPECT_EQ(key, kAfterChatKey);
  EXPECT_FALSE(door::session.InChat);
  EXPECT_FALSE(door::session.ChatEndRequested);
  EXPECT_EQ(door::session.CurrentForeground, colour_at_entry);
  EXPECT_EQ(testing::PrintToString(fossil.output), testing::PrintToString(script.caller_gets));
  for (const ExpectedRow& expected : script.rows) {
    if (expected.colours) {
      std::string actual = Foregrounds(expected.row, expected.text.size());
      for (std::size_t i = 0; i < expected.text.size(); ++i)
        if (expected.text[i] == '.') actual[i] = '.';
      EXPECT_EQ(actual, expected.text) << "colours of row " << expected.row;
    } else {
      EXPECT_EQ(ScreenRow(expected.row), expected.text) << "row " << expected.row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ChatScripts, ChatScript, ::testing::ValuesIn(ScriptFiles()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& script) {
                           std::string name = script.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The script reader itself: tokens and escapes decode as documented.
TEST(ChatScriptReader, DecodesTokensAndEscapes) {
  EXPECT_EQ(Decode("a\\eb\\r\\n\\b\\\\\\\"\\x41"), std::string("a\x1b" "b\r\n\b\\\"A"));
  EXPECT_EQ(Decode("{3*ab}{2*\\b \\b}"), "ababab\b \b\b \b");
  EXPECT_EQ(Decode("{alt-c}"), std::string("\0\x2e", 2));
}

}  // namespace
