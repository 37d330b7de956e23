// Showing a text file to both sides byte by byte, ANSI art included: the More
// prompt once the caller's screen is full when paging (its rows less one, counted
// as the rows the text takes at its width, so a long line counts every row it wraps
// to), a bare LF sent as CR LF, break-off with a blank or S, and the colours and
// ANSI switch given back on every way out.
#include "door/terminal/text_display.h"

#include <algorithm>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/screen_size.h"
#include "door/terminal/terminal_chars.h"
#include "door/terminal/writers.h"
#include "platform/console/local_console.h"
#include "platform/dos/dos.h"

namespace door {

namespace {

constexpr std::uint8_t kCodeStart = '|';
constexpr int kPipeCodeLength = 3;
constexpr std::uint16_t kTabStop = 8;
constexpr std::uint8_t kFirstCsiFinal = 0x40;
constexpr std::uint8_t kLastCsiFinal = 0x7E;

// Where the caller's cursor stands on the page as the text runs: the characters on
// its row and the page's row it is on; escape sequences take no room.
class PageCursor {
 public:
  explicit PageCursor(std::uint16_t width) : width_(width < 1 ? 1 : width) {}
  // Moves over one byte; true when it begins a new row (a line feed, or a character
  // that wraps at the right margin).
  bool Step(std::uint8_t b);
  int Row() const { return row_; }
  void NewPage() { row_ = 1; }

 private:
  enum class Escape : std::uint8_t { kNone, kEscape, kControl };
  // A byte inside an escape sequence; true while the sequence goes on.
  bool InEscape(std::uint8_t b);
  std::uint16_t width_;
  std::uint16_t column_ = 0;
  int row_ = 1;
  Escape escape_ = Escape::kNone;
};

bool PageCursor::InEscape(std::uint8_t b) {
  if (escape_ == Escape::kEscape) {
    escape_ = b == '[' ? Escape::kControl : Escape::kNone;
    return true;
  }
  if (escape_ == Escape::kControl) {
    if (b >= kFirstCsiFinal && b <= kLastCsiFinal) escape_ = Escape::kNone;
    return true;
  }
  if (b != kEscape) return false;
  escape_ = Escape::kEscape;
  return true;
}

bool PageCursor::Step(std::uint8_t b) {
  if (InEscape(b)) return false;
  if (b == kLineFeed) {
    column_ = 0;  // a bare one goes out as CR LF
    ++row_;
    return true;
  }
  if (b == kCarriageReturn) {
    column_ = 0;
  } else if (b == kBackspace) {
    if (column_ > 0) --column_;
  } else if (b == kTab) {
    column_ = static_cast<std::uint16_t>(std::min<int>(width_, (column_ / kTabStop + 1) * kTabStop));
  } else if (b >= ' ') {
    const bool wraps = column_ >= width_;
    if (wraps) column_ = 0;
    ++column_;
    if (wraps) ++row_;
    return wraps;
  }
  return false;
}

// The rows of text a page holds before the More prompt: the caller's rows less one
// (23 while the size is not known); a local session's window keeps its 24 rows.
int PageRows() {
  const int rows = session.LocalMode ? kAssumedRows : CallerRows();
  return rows > 1 ? rows - 1 : 1;
}

// The More prompt: written, answered, erased; true when the answer stops the display.
bool MorePrompt(std::uint8_t saved_foreground, std::uint8_t saved_background) {
  DoorNewLine();
  WritePiped(session.MorePromptText);
  std::uint8_t answer = 0;
  GetKey(answer);
  const std::uint8_t width = VisibleLength(session.MorePromptText);
  if (width > 0) {
    common::Text backspaces;
    for (std::uint8_t i = 0; i < width; ++i) backspaces.Append(kBackspace);
    DoorWrite(backspaces);
  }
  DoorClearEol();
  SetColours(saved_foreground, saved_background);
  return answer == 'N' || answer == 'n';
}

// A key pressed while the text runs: a blank or S breaks off, others are dropped.
bool BreakOffKey() {
  std::uint8_t k = 0;
  GetKey(k);
  k = common::UpperChar(k);
  return k == ' ' || k == 'S';
}

// The bytes a display has taken and not yet written: the design writes each with a
// DoorWrite of its own, after its key test. They are held while nothing can tell
// (no key came, the source holds its next byte) and written together before
// anything else happens, so both sides get what they got one byte at a time. The
// caller's key test, which asks the driver, comes once a run; the local one, before
// every byte.
class HeldRun {
 public:
  bool Empty() const { return length_ == 0; }
  // Whether a key waits: both sides at the start of a run, the local side within it.
  // The local console's upkeep comes first, as in GetKey's passes: the sysop's screen
  // is drawn at its pace during the display and an end signal ends it.
  bool KeyWaiting() const {
    platform::console::Tend();
    return Empty() ? KeyAvailable() : LocalKeyAvailable();
  }
  void Add(std::uint8_t b) {
    bytes_[length_++] = static_cast<char>(b);
    if (length_ == kRunBytes) Write();
  }
  void Write() {
    if (Empty()) return;
    DoorWriteRun(std::string_view(bytes_, length_));
    length_ = 0;
  }

 private:
  static constexpr std::size_t kRunBytes = 256;
  char bytes_[kRunBytes];
  std::size_t length_ = 0;
};

// An open file's bytes up to its end or a Ctrl-Z; a read error ends it as the end would.
class FileSource {
 public:
  explicit FileSource(platform::dos::File& file) : file_(file) {}
  bool ByteAtHand() const { return true; }
  int NextByte() {
    if (file_.AtTextEnd()) return TextSource::kEnd;
    const int read = file_.ReadByte();
    return read < 0 ? TextSource::kEnd : read;
  }

 private:
  platform::dos::File& file_;
};

// The source's bytes until their end, N at the prompt or a break-off key. A source
// with nothing yet has waited, watching the session, and is asked again; keys typed
// meanwhile are left for whoever reads next.
template <typename Source>
void ShowBytes(Source& source, bool paging, std::uint8_t saved_foreground, std::uint8_t saved_background) {
  UpdateScreenSize();
  PageCursor page(session.LocalMode ? kAssumedColumns : CallerColumns());
  const int page_rows = PageRows();
  std::uint8_t previous = 0;
  bool stop = false;
  HeldRun run;
  while (!stop) {
    if (!source.ByteAtHand()) run.Write();
    const int read = source.NextByte();
    if (read == TextSource::kNotYet) continue;
    if (read < 0) break;
    std::uint8_t b = static_cast<std::uint8_t>(read);
    const bool bare_line_feed = b == kLineFeed && previous != kCarriageReturn;
    previous = b;
    if (page.Step(b) && page.Row() == page_rows + 1 && paging) {
      run.Write();
      page.NewPage();
      stop = MorePrompt(saved_foreground, saved_background);
      if (b == kLineFeed) b = 0;  // the prompt's line end has taken the place of this line feed
    }
    if (run.KeyWaiting()) {
      run.Write();
      if (BreakOffKey()) stop = true;
    }
    if (stop || b == 0) continue;
    if (bare_line_feed) run.Add(kCarriageReturn);
    run.Add(b);
  }
  run.Write();
}

}  // namespace

// Shows the named file on both sides with ANSI on for the time of the display.
void ShowTextFile(const common::Text& name, bool paging) {
  platform::dos::File file;
  if (file.OpenRead(name) == platform::dos::kOk) {
    ShowOpenTextFile(file, paging);
    file.Close();
    return;
  }
  const bool saved_ansi = session.AnsiEnabled;
  session.AnsiEnabled = true;
  const std::uint8_t saved_foreground = session.CurrentForeground;
  const std::uint8_t saved_background = session.CurrentBackground;
  WritePipedLine("|12File: |11" + name + " |12Missing! Please tell the SysOp.");
  SetColours(saved_foreground, saved_background);
  session.AnsiEnabled = saved_ansi;
}

// Shows a source's bytes on both sides with ANSI on for the time of the display.
template <typename Source>
void ShowWithAnsi(Source& source, bool paging) {
  const bool saved_ansi = session.AnsiEnabled;
  session.AnsiEnabled = true;
  const std::uint8_t saved_foreground = session.CurrentForeground;
  const std::uint8_t saved_background = session.CurrentBackground;
  ShowBytes(source, paging, saved_foreground, saved_background);
  SetColours(saved_foreground, saved_background);
  session.AnsiEnabled = saved_ansi;
}

// Shows an open file on both sides with ANSI on for the time of the display.
void ShowOpenTextFile(platform::dos::File& file, bool paging) {
  FileSource source(file);
  ShowWithAnsi(source, paging);
}

void ShowTextSource(TextSource& source, bool paging) { ShowWithAnsi(source, paging); }

// The characters a pipe-code text shows: 3 fewer for every bar, never below 0.
std::uint8_t VisibleLength(const common::Text& s) {
  int length = static_cast<int>(s.Length());
  for (std::size_t i = 0; i < s.Length(); ++i) {
    if (s.At(i) == kCodeStart) length -= kPipeCodeLength;
  }
  return static_cast<std::uint8_t>(length < 0 ? 0 : length);
}

}  // namespace door
