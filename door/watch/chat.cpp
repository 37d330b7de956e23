// The sysop chat: both sides type on one shared screen, each in its own colour,
// with word wrap at the right margin.
#include "door/watch/chat.h"

#include "common/key_codes.h"
#include "door/session/door_session.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/terminal_chars.h"
#include "door/terminal/writers.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr std::uint8_t kSysopColour = 9;    // light blue
constexpr std::uint8_t kCallerColour = 12;  // light red
constexpr std::uint8_t kChatBackground = 0;

constexpr std::uint8_t kKeyEsc = common::kKeyEscape;
constexpr std::uint8_t kKeyEnter = common::kKeyEnter;
constexpr std::uint8_t kKeySpace = 0x20;

constexpr int kWrapMargin = 78;         // a word is moved once the cursor passes this column
constexpr std::size_t kLongestWrappedWord = 20;

// State of one chat, alive only while SysopChat runs.
struct ChatState {
  common::Text word;       // the word being typed since the last space or Enter
  int wrap_column = 0;     // cursor column just after the last space on this line; 0 for none
  bool previous_remote = false;
};

// The local cursor column, which decides the wrap for both sides.
int CursorColumn() { return platform::Screen().WhereX(); }

// Sets the colour of the side that typed the key, only when the side changes.
void ColourBySide(ChatState& chat) {
  if (session.LastKeyRemote == chat.previous_remote) return;
  SetForeground(session.LastKeyRemote == session.LocalMode ? kSysopColour : kCallerColour);
  chat.previous_remote = session.LastKeyRemote;
}

// Moves the word just typed whole to a new line once it passes the margin; a word
// longer than 20 characters runs on and the screen wraps it.
void WrapWord(ChatState& chat) {
  if (CursorColumn() <= kWrapMargin || chat.word.Empty() || chat.word.Length() > kLongestWrappedWord) return;
  if (chat.wrap_column == 0) {
    DoorNewLine();
    chat.word.Clear();
    return;
  }
  while (CursorColumn() > chat.wrap_column) DoorWrite("\b \b");
  DoorNewLine();
  DoorWrite(chat.word);
}

// Echoes one key to both sides and keeps the word buffer and wrap column. The
// caller's DEL is its Backspace and is echoed as one.
void TypeKey(ChatState& chat, std::uint8_t key) {
  if (IsBackspaceKey(key, session.LastKeyRemote)) key = kBackspace;
  DoorWrite(common::Text(static_cast<char>(key)));
  switch (key) {
    case kBackspace:
      DoorWrite(" \b");
      chat.word.RemoveLast();
      break;
    case kKeyEnter:
      DoorWrite("\n");
      chat.word.Clear();
      chat.wrap_column = 0;
      break;
    case kKeySpace:
      chat.wrap_column = CursorColumn();
      chat.word.Clear();
      break;
    default:
      chat.word.Append(key);
      break;
  }
  WrapWord(chat);
}

}  // namespace

// Runs one chat from the sysop's Alt-C until ESC from either side or a second Alt-C;
// the foreground colour at entry comes back at the end, the black background stays.
void SysopChat() {
  const std::uint8_t colour_at_entry = session.CurrentForeground;
  SetBackground(kChatBackground);
  DoorNewLine();
  WritePipedLine("|01[|09You are now in CHAT, ALT-C quits|01]");
  SetForeground(kSysopColour);

  ChatState chat;
  while (true) {
    std::uint8_t key = 0;
    GetKey(key);
    if (key == kKeyEsc || session.ChatEndRequested) break;
    ColourBySide(chat);
    TypeKey(chat, key);
  }

  session.ChatEndRequested = false;
  if (!chat.word.Empty()) DoorNewLine();
  WritePipedLine("|13Chat with ya later..");
  SetForeground(colour_at_entry);
}

}  // namespace door
