// The start-up check of the door's own files against the callers' drives and of the
// command interpreter's presence, kept as warnings for the sysop.
#include "platform/dos/layout_check.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/process_state.h"

namespace platform {

namespace {

// The canonical form of a host path; empty when it does not exist.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) == nullptr ? std::string() : std::string(real);
}

// The folder part of a canonical host path.
std::string FolderOf(const std::string& real) {
  const std::size_t slash = real.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : real.substr(0, slash);
}

// Whether the door's user may replace or delete the file: it or its folder is writable.
bool Changeable(const std::string& real) {
  return access(real.c_str(), W_OK) == 0 || access(FolderOf(real).c_str(), W_OK) == 0;
}

}  // namespace

void CheckOutsideDrives(std::string_view what, const std::string& host_path) {
  const std::string real = RealPath(host_path);
  if (real.empty() || !Changeable(real)) return;
  const char letter = dos::CallersDriveHolding(real);
  if (letter == 0) return;
  const std::string root = dos::CallersDrives().drives[static_cast<std::size_t>(letter - 'A')].root;
  AddStartUpWarning("Warning: " + std::string(what) + ", " + real + ", lies inside drive " + std::string(1, letter) +
                    ": (" + root + "), where callers can change it; keep it outside every drive.");
}

void CheckDosFileOutsideDrives(std::string_view what, const common::Text& dos_path) {
  std::string host_path;
  if (dos::ResolvePath(dos_path, host_path) == dos::kOk) CheckOutsideDrives(what, host_path);
}

void CheckInterpreter() {
  const std::string comspec = GetEnv("COMSPEC");
  std::string host_path = comspec;
  if (!comspec.empty() && comspec.front() != '/' && dos::ResolvePath(common::Text(comspec), host_path) != dos::kOk) {
    host_path.clear();
  }
  if (comspec.empty() || host_path.empty() || access(host_path.c_str(), X_OK) != 0) {
    AddStartUpWarning("Warning: command interpreter not found: " + (comspec.empty() ? std::string("(none)") : comspec));
    AddStartUpWarning("DIR and EX cannot run: put vcmd next to vorlask, or name the interpreter in COMSPEC.");
    return;
  }
  CheckOutsideDrives("the command interpreter", host_path);
}

void AddStartUpWarning(std::string line) { State().start_up_warnings.push_back(std::move(line)); }

std::vector<std::string> TakeStartUpWarnings() { return std::exchange(State().start_up_warnings, {}); }

}  // namespace platform
