// DIR: the command interpreter's own DIR, its listing read from a pipe as the
// interpreter writes it and shown line by line (page by page with /P). Nothing is
// created, changed or deleted in any drive, so read-only folders list too, and
// nodes listing one folder never wait for each other. N at the More prompt, the
// caller's hang-up, Alt-H and the time limit end the interpreter at once.
#include <cstdint>
#include <string>
#include <utility>

#include "door/session/door_session.h"
#include "door/session/local_notice.h"
#include "door/terminal/key_input.h"
#include "door/terminal/text_display.h"
#include "platform/dos/dos.h"
#include "shell/command_handlers.h"
#include "shell/dir_arguments.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::string_view kTailStart = "/c ";
constexpr std::string_view kPagingSwitch = "/P";
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kLineFeed = '\n';
constexpr std::size_t kPieceSize = 65536;  // a pipe's whole buffer

// The interpreter's listing as it comes, each line cut to 255 characters (the rest
// of a longer line skipped up to its line end). While nothing has come, the session
// is watched and the node sleeps until the interpreter writes or ends.
class ListingSource final : public door::TextSource {
 public:
  int NextByte() override {
    while (true) {
      if (at_ == size_ && !Refill()) return platform::dos::ProgramFinished() ? kEnd : kNotYet;
      const std::uint8_t b = static_cast<std::uint8_t>(piece_[at_++]);
      if (b == kCarriageReturn || b == kLineFeed) {
        column_ = 0;
        return b;
      }
      if (column_ < Text::kMaxLength) {
        ++column_;
        return b;
      }
    }
  }
  // A byte of the piece in hand comes next, unless the rest of an overlong line is
  // being skipped (which may reach the piece's end and take the next).
  bool ByteAtHand() const override { return at_ < size_ && column_ < Text::kMaxLength; }
  // Whether the interpreter wrote anything at all.
  bool AnyWritten() const { return any_; }

 private:
  // Takes the next piece of the listing; false when none is there now, after a
  // watched wait unless the interpreter is done.
  bool Refill() {
    // A listing that streams for long is watched between its pieces as a wait is:
    // the caller's hang-up, Alt-H and the limits end it however fast it comes.
    door::WatchSession();
    size_ = at_ = 0;
    // A piece shorter than the buffer emptied the pipe: the wait comes before the
    // next read (it ends at once when more has come meanwhile), not a read that
    // finds nothing.
    if (std::exchange(emptied_, false) && !platform::dos::ProgramFinished()) {
      door::IdleWhileWatching();
      return false;
    }
    size_ = platform::dos::TakeProgramOutput(piece_, sizeof piece_);
    if (size_ > 0) {
      emptied_ = size_ < sizeof piece_;
      // A listing that is still coming is no idle caller.
      door::MarkActivity();
      any_ = true;
      return true;
    }
    if (!platform::dos::ProgramFinished()) door::IdleWhileWatching();
    return false;
  }

  char piece_[kPieceSize];
  std::size_t size_ = 0;
  std::size_t at_ = 0;
  std::size_t column_ = 0;
  bool emptied_ = false;  // the last piece left the pipe empty
  bool any_ = false;
};

// The interpreter could not start: a DOS message to the caller, the reason to the sysop.
void ReportNoInterpreter(const Text& path, std::uint16_t error) {
  door::WriteLocalNotice("DIR: cannot start the command interpreter (COMSPEC=" + path.Str() + "): DOS error " +
                         std::to_string(error));
  ShellWrite("~07Command interpreter not found~CR~CR");
}

// The interpreter ended without a word: the caller is told, the sysop gets its exit code.
void ReportNoListing(int exit_code) {
  door::WriteLocalNotice("DIR: the command interpreter wrote nothing (exit code " + std::to_string(exit_code) + ")");
  ShellWrite("~07No listing from the command interpreter~CR~CR");
}

}  // namespace

// DIR with the caller's switches and paths; /P (its first occurrence) turns paging on.
void DirCommand(const Text& line) {
  if (RefusedDirArguments(line)) return;
  Text command = line;
  const std::size_t paging_at = command.Find(kPagingSwitch);
  const bool paging = paging_at != std::string_view::npos;
  if (paging) command.Delete(paging_at, kPagingSwitch.size());
  if (kTailStart.size() + command.Length() > kMaxCommandTail) {
    ReportCommandTooLong();
    return;
  }
  TellIfUnconfined();
  const Text interpreter = CommandInterpreter();
  const std::uint16_t e = platform::dos::StartProgram(interpreter, kTailStart + command,
                                                      platform::dos::ProgramOutput::kPipe);
  if (e != platform::dos::kOk) {
    ReportNoInterpreter(interpreter, e);
    return;
  }
  door::session.MorePromptText = kMorePrompt;
  // The listing watches the inactivity limit while it waits for the interpreter;
  // the Enter that ran this line is the caller's latest activity.
  door::MarkActivity();
  ListingSource listing;
  door::ShowTextSource(listing, paging);
  const bool written = listing.AnyWritten();
  // Read before the end, which forgets the program.
  const int exit_code = platform::dos::ProgramExitCode();
  platform::dos::EndProgram();
  if (!written) {
    ReportNoListing(exit_code);
    return;
  }
  ShellWrite("~CR");
}

}  // namespace shell
