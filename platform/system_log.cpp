// The door's log: syslog and the VORLASK_LOG file, for the real program only.
#include "platform/system_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/process_state.h"

namespace platform {

namespace {

constexpr const char* kIdent = "vorlask";
constexpr int kLogFileMode = 0640;
constexpr std::size_t kStampBytes = 32;

// The line as syslog and the file take it: control characters as blanks.
std::string Printable(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
  }
  return out;
}

// The local time as the file's lines begin.
std::string Stamp() {
  const auto now = static_cast<std::time_t>(WallSeconds());
  std::tm local{};
  char text[kStampBytes] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

bool StartSystemLog(std::string_view log_file, std::string& error) {
  SystemLogState& log = State().system_log;
  openlog(kIdent, LOG_PID, LOG_USER);
  log.on = true;
  if (log_file.empty()) return true;
  const std::string path(log_file);
  log.file_fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogFileMode);
  if (log.file_fd >= 0) return true;
  error = "VORLASK_LOG: " + path + " cannot be opened for appending: " + std::strerror(errno);
  return false;
}

void LogLine(std::string_view line) {
  const SystemLogState& log = State().system_log;
  if (!log.on) return;
  const std::string printable = Printable(line);
  syslog(LOG_NOTICE, "%s", printable.c_str());
  if (log.file_fd < 0) return;
  const std::string entry = Stamp() + " vorlask[" + std::to_string(getpid()) + "]: " + printable + "\n";
  // One write, so lines of nodes sharing the file never interleave.
  [[maybe_unused]] const ssize_t written = write(log.file_fd, entry.data(), entry.size());
}

}  // namespace platform
