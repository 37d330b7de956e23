// The caller's screen size, from the setting, the line's report or the drop file.
#include "door/terminal/screen_size.h"

#include <algorithm>
#include <string>

#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "door/terminal/terminal_chars.h"
#include "host/fossil.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr const char* kScreenSetting = "VORLASK_SCREEN";
constexpr std::uint16_t kMostSize = 999;
// Save the cursor, go to the far corner, ask for the position, restore the cursor.
constexpr const char* kSizeQuery = "\x1b" "7" "\x1b[999;999H" "\x1b[6n" "\x1b" "8";
constexpr std::uint32_t kSizeAnswerWaitMs = 250;  // a terminal on the far side of the world answers by then
constexpr std::uint32_t kSizeAnswerLookMs = 5;

// A decimal number of 1 to 999 filling text; 0 for anything else.
std::uint16_t SizeNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return 0;
  std::uint16_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = static_cast<std::uint16_t>(n * 10 + (c - '0'));
  }
  return n <= kMostSize ? n : 0;
}

// Sets the session's size; true when that is a change.
bool SetSize(std::uint16_t columns, std::uint16_t rows) {
  const bool changed = session.ScreenColumns != columns || session.ScreenRows != rows;
  session.ScreenColumns = columns;
  session.ScreenRows = rows;
  return changed;
}

// The size the line reported, when it reported one.
bool TakeLineReport(std::uint16_t& columns, std::uint16_t& rows) {
  const host::CallerWindow window = host::FossilCallerWindow(session.ComPort);
  session.ScreenSizeReports = window.reports;
  columns = window.columns;
  rows = window.rows;
  return window.reports > 0 && columns > 0 && rows > 0;
}

// What the caller's terminal sent while its size was asked for: the cursor position
// report looked for, every other byte kept for the key decoder.
class SizeAnswer {
 public:
  // Takes one byte; true once a whole report has come.
  bool Take(std::uint8_t b);
  std::uint16_t Columns() const { return numbers_[1]; }
  std::uint16_t Rows() const { return numbers_[0]; }
  // The bytes that were no part of the report, for the key decoder.
  const std::string& Others() const { return others_; }

 private:
  void GiveUp(std::uint8_t b);
  std::string held_;  // the report's bytes so far
  std::string others_;
  std::uint16_t numbers_[2] = {0, 0};
  int number_ = 0;
};

bool SizeAnswer::Take(std::uint8_t b) {
  const bool starts = held_.empty() && b == kEscape;
  const bool bracket = held_.size() == 1 && b == '[';
  const bool digit = held_.size() >= 2 && b >= '0' && b <= '9';
  const bool separator = held_.size() >= 3 && number_ == 0 && b == ';';
  const bool end = number_ == 1 && held_.back() != ';' && b == 'R';
  if (!(starts || bracket || digit || separator || end)) {
    GiveUp(b);
    return false;
  }
  held_ += static_cast<char>(b);
  if (digit) numbers_[number_] = static_cast<std::uint16_t>(std::min(numbers_[number_] * 10 + (b - '0'), 9999));
  if (separator) number_ = 1;
  return end;
}

// A byte that does not go on with the report: what was held is typed keys after all.
void SizeAnswer::GiveUp(std::uint8_t b) {
  others_ += held_;
  held_.clear();
  numbers_[0] = numbers_[1] = 0;
  number_ = 0;
  if (b == kEscape) {
    held_ += static_cast<char>(b);
  } else {
    others_ += static_cast<char>(b);
  }
}

// Reads what the caller has sent into answer; true once the report is whole.
bool TakeAnswerBytes(SizeAnswer& answer) {
  std::uint8_t b = 0;
  while (host::RemoteKey(session.ComPort, b)) {
    if (answer.Take(b)) return true;
  }
  return false;
}

}  // namespace

// A raw ANSI line with no size from elsewhere: the cursor is saved, sent as far as
// the terminal lets it go, its position asked for and put back, so a terminal that
// never answers shows nothing of it. Keys typed meanwhile reach the key decoder.
void AskScreenSize() {
  UpdateScreenSize();
  if (session.LocalMode || !session.AnsiEnabled || ScreenSizeKnown()) return;
  if (host::FossilCallerWindow(session.ComPort).telnet) return;  // its client reports on its own
  host::FossilWrite(session.ComPort, kSizeQuery);
  SizeAnswer answer;
  const bool answered =
      RetryWhileWatching(kSizeAnswerWaitMs, kSizeAnswerLookMs, [&answer] { return TakeAnswerBytes(answer); });
  const std::string& others = answer.Others();
  if (!others.empty()) {
    session.CallerKeys.Feed(reinterpret_cast<const std::uint8_t*>(others.data()), others.size(),
                            platform::SystemTime().SteadyMs());
  }
  if (answered && answer.Columns() > 0 && answer.Rows() > 0) SetSize(answer.Columns(), answer.Rows());
}

bool ParseScreenSetting(std::string_view text, std::uint16_t& columns, std::uint16_t& rows) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  columns = SizeNumber(text.substr(0, x));
  rows = SizeNumber(text.substr(x + 1));
  return columns > 0 && rows > 0;
}

// The setting first, then the line's report, then the drop file's screen length.
bool UpdateScreenSize() {
  std::uint16_t columns = 0, rows = 0;
  if (const auto setting = platform::FindEnv(kScreenSetting); setting && ParseScreenSetting(*setting, columns, rows)) {
    return SetSize(columns, rows);
  }
  if (!session.LocalMode && TakeLineReport(columns, rows)) return SetSize(columns, rows);
  if (session.ScreenColumns > 0) return false;  // a size learnt before stays
  if (session.DropFileScreenRows > 0) return SetSize(kAssumedColumns, session.DropFileScreenRows);
  return false;
}

bool UpdateScreenWidth() {
  const std::uint16_t columns = CallerColumns();
  return UpdateScreenSize() && CallerColumns() != columns;
}

bool ScreenSizeKnown() { return session.ScreenColumns > 0 && session.ScreenRows > 0; }

std::uint16_t CallerColumns() { return ScreenSizeKnown() ? session.ScreenColumns : kAssumedColumns; }

std::uint16_t CallerRows() { return ScreenSizeKnown() ? session.ScreenRows : kAssumedRows; }

}  // namespace door
