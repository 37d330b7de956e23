// Showing a text file to both sides byte by byte, ANSI art included: the More
// prompt after every 23 lines when paging, break-off with a blank or S, and the
// colours and ANSI switch given back on every way out.
#include "door/terminal/text_display.h"

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/colours.h"
#include "door/terminal/key_input.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/terminal_chars.h"
#include "door/terminal/writers.h"
#include "platform/dos/dos.h"

namespace door {

namespace {

constexpr std::int16_t kPromptLine = 24;  // a page holds 23 lines of the file
constexpr std::uint8_t kCodeStart = '|';
constexpr int kPipeCodeLength = 3;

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
bool BreakOffPressed() {
  if (!KeyAvailable()) return false;
  std::uint8_t k = 0;
  GetKey(k);
  k = common::UpperChar(k);
  return k == ' ' || k == 'S';
}

// An open file's bytes up to its end or a Ctrl-Z; a read error ends it as the end would.
class FileSource {
 public:
  explicit FileSource(platform::dos::File& file) : file_(file) {}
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
  std::int16_t line = 1;
  bool stop = false;
  while (!stop) {
    const int read = source.NextByte();
    if (read == TextSource::kNotYet) continue;
    if (read < 0) break;
    std::uint8_t b = static_cast<std::uint8_t>(read);
    if (b == kLineFeed) ++line;
    if (line == kPromptLine && paging) {
      line = 1;
      stop = MorePrompt(saved_foreground, saved_background);
      b = 0;  // the prompt's line end has taken the place of this line feed
    }
    if (BreakOffPressed()) stop = true;
    if (!stop && b != 0) DoorWrite(common::Text(static_cast<char>(b)));
  }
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
