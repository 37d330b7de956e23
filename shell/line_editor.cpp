// The command line editor: printable keys, Backspace, Enter, history recall with Up
// and Down and, with ANSI, editing within the line: Left and Right, Home and End,
// Delete, and Insert to switch between inserting and typing over. Without ANSI the
// caller's terminal cannot be addressed, so the line only grows and shrinks at its
// end, echoed as characters and backspace-blank-backspace.
//
// The screens are brought up to date whenever no further key is waiting, and before
// Enter ends the line: a burst of keys (a paste) is drawn once, not key by key.
#include "common/key_codes.h"
#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "door/terminal/screen_size.h"
#include "door/terminal/terminal_chars.h"
#include "door/terminal/writers.h"
#include "shell/line_view.h"
#include "shell/shell.h"

namespace shell {

namespace {

using common::kExtendedKey;
using common::kScanDown;
using common::kScanEnd;
using common::kScanHome;
using common::kScanLeft;
using common::kScanRight;
using common::kScanUp;
constexpr std::uint8_t kEnter = common::kKeyEnter;
constexpr std::uint8_t kScanInsert = common::kScanIns;
constexpr std::uint8_t kScanDelete = common::kScanDel;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastPrintable = 126;
// CP437's letters and signs beyond ASCII: a caller's accented name (a utf8 port's
// UTF-8 already turned into CP437 by the port) is typed like any other.
constexpr std::uint8_t kFirstCp437Extra = 128;
constexpr std::uint8_t kNoRecall = 16;  // recall index: no slot recalled
constexpr std::uint8_t kNewestSlot = 15;
constexpr std::uint8_t kOldestSlot = 1;

// The line being edited: its text, the cursor before the character at cursor, the
// typing mode and the history slot last recalled.
struct EditState {
  Text line;
  std::size_t cursor = 0;
  bool overtype = false;
  std::uint8_t recall = kNoRecall;
};

// The redraw the key wait asks for: the line being edited, when there is one.
void RedrawActiveLine() {
  if (state.RedrawLine) state.RedrawLine();
}

// Makes the line the one the key wait draws again (the prompt and line drawn again
// whole, at once), for the time of one edit.
class ActiveLineScope {
 public:
  ActiveLineScope(LineView& view, const EditState& edit) {
    state.RedrawLine = [&view, &edit] {
      LoseView(view);
      UpdateView(view, edit.line, edit.cursor);
    };
    door::session.RedrawScreen = &RedrawActiveLine;
  }
  ~ActiveLineScope() {
    state.RedrawLine = nullptr;
    door::session.RedrawScreen = nullptr;
  }
  ActiveLineScope(const ActiveLineScope&) = delete;
  ActiveLineScope& operator=(const ActiveLineScope&) = delete;
};

// A new width of the caller's screen: its terminal has moved the line about, so
// the prompt and line are drawn again.
void CheckWidth(LineView& view) {
  if (door::UpdateScreenWidth()) LoseView(view);
}

// A key from GetKey; the screens are checked after it, since a chat may have run
// or the caller's screen changed size.
std::uint8_t NextKey(LineView& view) {
  std::uint8_t key = 0;
  door::GetKey(key);
  CheckView(view);
  CheckWidth(view);
  return key;
}

// A printable key: inserted at the cursor, or typed over the character there; a
// full line takes no more characters.
void TypeChar(EditState& e, std::uint8_t c) {
  const Text after = e.line.Copy(e.overtype ? e.cursor + 1 : e.cursor, Text::kMaxLength);
  if (!(e.overtype && e.cursor < e.line.Length()) && e.line.Full()) return;
  e.line = e.line.Copy(0, e.cursor) + static_cast<char>(c) + after;
  ++e.cursor;
}

// Backspace: the character left of the cursor goes.
void EraseLeft(EditState& e) {
  if (e.cursor == 0) return;
  --e.cursor;
  e.line.Delete(e.cursor, 1);
}

// Up and Down: walks the history; the recall index stays on a filled slot.
void Recall(std::uint8_t scan, EditState& e) {
  const auto& history = state.CommandHistory;
  if (scan == kScanUp) {
    if (e.recall > kOldestSlot) {
      --e.recall;
      if (history[e.recall].Empty()) {
        ++e.recall;
      } else {
        e.line = history[e.recall];
      }
    }
  } else {
    if (e.recall < kNewestSlot) {
      ++e.recall;
      e.line = history[e.recall];
    } else {
      e.line.Clear();
    }
  }
  e.cursor = e.line.Length();
}

// The editing keys within the line, with ANSI only.
void MoveOrEdit(std::uint8_t scan, EditState& e) {
  switch (scan) {
    case kScanLeft:
      if (e.cursor > 0) --e.cursor;
      break;
    case kScanRight:
      if (e.cursor < e.line.Length()) ++e.cursor;
      break;
    case kScanHome: e.cursor = 0; break;
    case kScanEnd: e.cursor = e.line.Length(); break;
    case kScanDelete: e.line.Delete(e.cursor, 1); break;
    case kScanInsert: e.overtype = !e.overtype; break;
    default: break;
  }
}

// An extended key's scan code; after any of them an empty line ends the recall.
void ExtendedKey(std::uint8_t scan, EditState& e, bool ansi) {
  if (scan == kScanUp || scan == kScanDown) {
    Recall(scan, e);
  } else if (ansi) {
    MoveOrEdit(scan, e);
  }
  if (e.line.Empty()) e.recall = kNoRecall;
}

// Whether a key types its character: ASCII's printable ones and CP437's 128 to 255.
bool TypesCharacter(std::uint8_t key) {
  return (key >= kFirstPrintable && key <= kLastPrintable) || key >= kFirstCp437Extra;
}

// One key other than Enter; control characters, Escape and DEL (from the caller a
// Backspace) type nothing. Without ANSI the cursor stays at the end.
void ActOnKey(std::uint8_t key, EditState& e, LineView& view) {
  if (TypesCharacter(key)) {
    TypeChar(e, key);
  } else if (door::IsBackspaceKey(key, door::session.LastKeyRemote)) {
    EraseLeft(e);
  } else if (key == kExtendedKey) {
    ExtendedKey(NextKey(view), e, view.ansi);
  }
}

}  // namespace

// Edits one command line and returns it as typed; a line end follows Enter.
void ReadCommandLine(Text& line) {
  LineView view;
  BeginView(view, door::session.AnsiEnabled, &ShowPrompt);
  EditState edit;
  const ActiveLineScope redrawn_on_request(view, edit);
  for (;;) {
    if (!door::KeyAvailable()) UpdateView(view, edit.line, edit.cursor);
    const std::uint8_t key = NextKey(view);
    if (key == kEnter) break;
    ActOnKey(key, edit, view);
  }
  UpdateView(view, edit.line, edit.cursor);
  door::DoorWriteLine("");
  line = edit.line;
}

}  // namespace shell
