// DIR: the command interpreter's own DIR, captured into "vorlask.tmp", cleaned of
// the line that lists the capture file, copied to "vorlask.tm1" and shown page by
// page on request. The capture is exclusive between nodes in one directory, and
// both files are gone again afterwards, whichever way the command ends.
#include <string>

#include "common/text_file.h"
#include "door/session/door_session.h"
#include "door/terminal/text_display.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "shell/commands.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view kCaptureFile = "vorlask.tmp";
constexpr std::string_view kListingFile = "vorlask.tm1";
constexpr std::string_view kTailStart = "/c ";
constexpr std::string_view kRedirection = " > vorlask.tmp";
constexpr std::string_view kCaptureEntry = "VORLASK  TMP";  // the capture file as DIR lists it
constexpr std::string_view kPagingSwitch = "/P";
constexpr std::string_view kLineEnd = "\r\n";

// Deletes both capture files, whichever exists.
void DeleteCaptureFiles() {
  platform::dos::DeleteFile(kCaptureFile);
  platform::dos::DeleteFile(kListingFile);
}

// Exit procedure while the capture files exist: deletes them, then hands on.
void CaptureExitProc() {
  state.CaptureFilesActive = false;
  DeleteCaptureFiles();
  platform::SetExitProcedure(state.CaptureSavedExitProc);
}

// Makes an end of the program during the capture delete the files.
void GuardCaptureFiles() {
  state.CaptureSavedExitProc = platform::ExitProcedure();
  platform::SetExitProcedure(CaptureExitProc);
  state.CaptureFilesActive = true;
}

// The capture is over: the exit procedure before it is installed again.
void UnguardCaptureFiles() {
  if (!state.CaptureFilesActive) return;
  state.CaptureFilesActive = false;
  if (platform::ExitProcedure() == CaptureExitProc) platform::SetExitProcedure(state.CaptureSavedExitProc);
}

// Copies the capture into the listing file without the capture file's own line,
// every line cut to 255 characters; false when a file step fails.
bool WriteFilteredListing() {
  std::string captured;
  if (platform::dos::ReadWholeFile(kCaptureFile, captured) != platform::dos::kOk) return false;
  platform::dos::File listing;
  if (listing.Create(kListingFile) != platform::dos::kOk) return false;
  common::TextLineReader reader(captured);
  do {
    const Text line = reader.ReadLine();
    if (line.Contains(kCaptureEntry)) continue;
    if (listing.Write(line.View()) != platform::dos::kOk || listing.Write(kLineEnd) != platform::dos::kOk) {
      return false;
    }
  } while (!reader.AtEnd());
  return listing.Close() == platform::dos::kOk;
}

// A file step of the capture failed: nothing is left behind.
void ReportListingFailed() {
  DeleteCaptureFiles();
  ShellWrite("~07Unable to create listing~CR~CR");
}

}  // namespace

// DIR with the caller's switches and paths; /P (its first occurrence) turns paging on.
void DirCommand(const Text& line) {
  Text command = line;
  const std::size_t paging_at = command.Find(kPagingSwitch);
  const bool paging = paging_at != std::string_view::npos;
  if (paging) command.Delete(paging_at, kPagingSwitch.size());
  if (kTailStart.size() + command.Length() + kRedirection.size() > kMaxCommandTail) {
    ReportCommandTooLong();
    return;
  }

  platform::dos::CaptureLock lock;
  if (lock.Acquire() != platform::dos::kOk) {
    ShellWrite("~07Unable to create listing~CR~CR");
    return;
  }
  GuardCaptureFiles();
  // A capture left from before must not pass for this run's.
  platform::dos::DeleteFile(kCaptureFile);
  RunExternal(CommandInterpreter(), kTailStart + command + kRedirection);
  if (!WriteFilteredListing()) {
    ReportListingFailed();
    UnguardCaptureFiles();
    return;
  }

  door::session.MorePromptText = kMorePrompt;
  door::ShowTextFile(kListingFile, paging);
  ShellWrite("~CR");
  const bool capture_deleted = platform::dos::DeleteFile(kCaptureFile) == platform::dos::kOk;
  const bool listing_deleted = platform::dos::DeleteFile(kListingFile) == platform::dos::kOk;
  UnguardCaptureFiles();
  if (!capture_deleted || !listing_deleted) ShellWrite("~07Unable to delete listing~CR~CR");
}

}  // namespace shell
