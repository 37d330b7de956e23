// DIR: the command interpreter's own DIR, captured into "vorlask.tmp", cleaned of
// the line that lists the capture file, copied to "vorlask.tm1" and shown page by
// page on request. The capture and the copy are exclusive between nodes in one
// directory; the display is not: the listing is opened, both files are deleted and
// the lock released before it, so no node waits on another node's caller. Both
// files are gone again whichever way the command ends.
#include <cstdint>
#include <string>

#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "door/terminal/text_display.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "shell/command_handlers.h"
#include "shell/dir_arguments.h"
#include "shell/listing_filter.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view kCaptureFile = "vorlask.tmp";
constexpr std::string_view kListingFile = "vorlask.tm1";
constexpr std::string_view kTailStart = "/c ";
constexpr std::string_view kRedirection = " > vorlask.tmp";
constexpr std::string_view kPagingSwitch = "/P";
// How long a DIR waits while another node in the directory captures its own listing,
// and how often it tries again meanwhile.
constexpr std::uint32_t kLockWaitMs = 10000;
constexpr std::uint32_t kLockRetryMs = 100;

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

// Takes the capture lock of the current directory, waiting a bounded time while
// another node holds it; the session is watched meanwhile. False when it cannot.
bool TakeCaptureLock(platform::dos::CaptureLock& lock) {
  std::uint16_t result = platform::dos::kLockViolation;
  door::RetryWhileWatching(kLockWaitMs, kLockRetryMs, [&] {
    result = lock.TryAcquire();
    return result != platform::dos::kLockViolation;
  });
  return result == platform::dos::kOk;
}

// The listing file as the filter's sink: unchanged lines copied from the capture
// by the host, the others written.
class ListingFileSink final : public ListingSink {
 public:
  ListingFileSink(const platform::dos::File& capture, platform::dos::File& listing)
      : capture_(capture), listing_(listing) {}
  bool Copy(std::uint64_t offset, std::uint64_t length) override {
    return listing_.WriteFrom(capture_, offset, length) == platform::dos::kOk;
  }
  bool Write(std::string_view bytes) override { return listing_.Write(bytes) == platform::dos::kOk; }

 private:
  const platform::dos::File& capture_;
  platform::dos::File& listing_;
};

// Copies the capture in the locked directory dir into the listing file without
// the capture file's own line, every line cut to 255 characters; false when a file
// step fails. The capture is read through file, which is left closed; listing is
// left open to be read back.
bool WriteFilteredListing(const platform::dos::HeldDirectory& dir, platform::dos::File& file,
                          platform::dos::File& listing) {
  if (file.OpenReadIn(dir, kCaptureFile) != platform::dos::kOk) return false;
  if (listing.CreateIn(dir, kListingFile, true) != platform::dos::kOk) return false;
  ListingFileSink sink(file, listing);
  ListingFilter filter(sink);
  std::uint64_t offset = 0;
  for (std::string_view chunk = file.ReadChunk(offset); !chunk.empty(); chunk = file.ReadChunk(offset)) {
    if (!filter.Feed(chunk, offset)) break;
  }
  const bool written = filter.Finish() && !file.ReadFailed();
  file.Close();
  return written;
}

// Deletes both files from the locked directory dir; true when both are gone.
bool DeleteCaptureFilesChecked(const platform::dos::HeldDirectory& dir) {
  const bool capture_deleted = platform::dos::DeleteFileIn(dir, kCaptureFile) == platform::dos::kOk;
  const bool listing_deleted = platform::dos::DeleteFileIn(dir, kListingFile) == platform::dos::kOk;
  return capture_deleted && listing_deleted;
}

// A file step of the capture failed: nothing is left behind.
void ReportListingFailed() {
  DeleteCaptureFiles();
  ShellWrite("~07Unable to create listing~CR~CR");
}

}  // namespace

// DIR with the caller's switches and paths; /P (its first occurrence) turns paging on.
void DirCommand(const Text& line) {
  if (RefusedDirArguments(line)) return;
  Text command = line;
  const std::size_t paging_at = command.Find(kPagingSwitch);
  const bool paging = paging_at != std::string_view::npos;
  if (paging) command.Delete(paging_at, kPagingSwitch.size());
  if (kTailStart.size() + command.Length() + kRedirection.size() > kMaxCommandTail) {
    ReportCommandTooLong();
    return;
  }

  platform::dos::CaptureLock lock;
  if (!TakeCaptureLock(lock)) {
    ShellWrite("~07Unable to create listing~CR~CR");
    return;
  }
  GuardCaptureFiles();
  // The capture's file steps are done in the directory the lock holds open, each
  // name looked up there by the DOS rules, not resolved from the root again.
  const platform::dos::HeldDirectory& dir = lock.Directory();
  // A capture left from before must not pass for this run's.
  platform::dos::DeleteFileIn(dir, kCaptureFile);
  RunExternal(CommandInterpreter(), kTailStart + command + kRedirection);
  // One file object reads the capture and then the listing, which it takes over
  // from its writer: one large buffer is filled twice, rather than two once each.
  platform::dos::File shown;
  platform::dos::File listing;
  if (!WriteFilteredListing(dir, shown, listing) || shown.ReadBack(listing) != platform::dos::kOk) {
    ReportListingFailed();
    UnguardCaptureFiles();
    return;
  }
  // The open listing stays readable once its name is gone; the files go while the
  // lock is held, so they are never another node's.
  const bool deleted = DeleteCaptureFilesChecked(dir);
  UnguardCaptureFiles();
  lock.Release();

  door::session.MorePromptText = kMorePrompt;
  door::ShowOpenTextFile(shown, paging);
  shown.Close();
  ShellWrite("~CR");
  if (!deleted) ShellWrite("~07Unable to delete listing~CR~CR");
}

}  // namespace shell
