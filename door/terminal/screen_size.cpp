// The caller's screen size, from the setting, the line's report or the drop file.
#include "door/terminal/screen_size.h"

#include <string>

#include "door/session/door_session.h"
#include "host/fossil.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr const char* kScreenSetting = "VORLASK_SCREEN";
constexpr std::uint16_t kMostSize = 999;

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

// The size the line reported, when it reported one and that is new.
bool TakeLineReport(std::uint16_t& columns, std::uint16_t& rows) {
  std::uint16_t reports = 0;
  host::FossilCallerWindow(session.ComPort, columns, rows, reports);
  session.ScreenSizeReports = reports;
  return reports > 0 && columns > 0 && rows > 0;
}

}  // namespace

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

bool ScreenSizeKnown() { return session.ScreenColumns > 0 && session.ScreenRows > 0; }

std::uint16_t CallerColumns() { return ScreenSizeKnown() ? session.ScreenColumns : kAssumedColumns; }

std::uint16_t CallerRows() { return ScreenSizeKnown() ? session.ScreenRows : kAssumedRows; }

}  // namespace door
