// DOS services on Linux: drive letters mapped to host directories, DOS paths,
// one current directory per drive, file operations with DOS error codes,
// find-first, and running a program (the 4B00h service).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/text_file.h"
#include "platform/dos/beneath.h"

namespace platform::dos {

using common::Text;

// DOS error codes returned as failures; 0 is success.
enum DosError : std::uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kGeneralFailure = 31,
  kLockViolation = 33,
  kDiskFull = 39,
  kFileExists = 80,
};

// The DOS error for a host errno (0 gives kOk): every DOS service's failures and
// the host errors of starting a program go through this one table.
std::uint16_t DosErrorFromErrno(int err);

// File attributes, as find-first reports and matches them.
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrHidden = 0x02;
constexpr std::uint8_t kAttrSystem = 0x04;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;

// Sets up the drive map from a VORLASK_DRIVES setting ("C=/path;D=/other"; empty
// means the default "C=/") and the current drive and directories from the host
// working directory. False, with a message naming the setting, on a bad setting or
// a start outside every drive. With door_folder_may_be_outside, a working directory
// outside every drive is the door's own folder instead: until EndSetUpDrives the host
// is drive C: at that folder, so the door reads its configuration and drop file there
// (a /D path names a host folder), and the callers' map waits at its lowest drive's root.
bool InitDrives(std::string_view setting, std::string& error, bool door_folder_may_be_outside = false);
// Puts the callers' drive map in force once the door has read its own files; nothing
// changes when the door started inside a drive.
void EndSetUpDrives();

// Takes up the current drive and directories a parent door or interpreter passed in
// the environment (VORLASK_CURDRIVE, VORLASK_CURDIR_<X>), after InitDrives. False
// when a setting there could not be applied; the others still are.
bool ApplyInheritedDirectories();
// The environment entries that hand the drive map in force, the current drive and
// every drive's current directory to a launched program ("VORLASK_DRIVES=...",
// "VORLASK_CURDRIVE=C", "VORLASK_CURDIR_C=\doors").
std::vector<std::string> DirectoryEnvironment();

// The current drive letter ('A' to 'Z').
char CurrentDrive();
// Makes letter the current drive: kInvalidDrive when it is not mapped.
std::uint16_t SelectDrive(char letter);
bool DriveMapped(char letter);
// Host directory that is the root of a drive (empty when unmapped).
std::string DriveRoot(char letter);

// The current directory of the current drive: "C:\DOORS", the root as "C:\".
Text CurrentDirectory();
// The current directory of a given drive, same form.
Text CurrentDirectoryOf(char letter);
// The same form of the directory a path names, found as function 3Bh finds it
// (so kPathNotFound, kAccessDenied or kInvalidDrive where 3Bh would fail) but
// changing nothing; an empty path or a drive alone ("D:") gives that drive's
// current directory.
std::uint16_t CanonicalDirectory(const Text& path, Text& canonical);

// DOS function 3Bh: changes the current directory of the drive the path names (or
// the current drive); the current drive itself stays.
std::uint16_t SetCurrentDirectory(const Text& path);
// The change-directory operation the shell relies on: a path whose second character
// is ":" first selects that drive (kInvalidDrive when it did not become current);
// two characters alone stop there; otherwise function 3Bh with the whole path. An
// empty path does nothing.
std::uint16_t ChangeDirectory(const Text& path);
// Looks whether the current directory of the current drive still exists: when it
// has been removed under the program, the nearest directory above it that exists on
// that drive (else its root) becomes current and the answer is false. The host
// working directory follows either way.
bool KeepCurrentDirectory();

std::uint16_t MakeDirectory(const Text& path);    // 39h: new names in lower case
std::uint16_t RemoveDirectory(const Text& path);  // 3Ah: empty directories only
std::uint16_t DeleteFile(const Text& path);       // 41h: not read-only files, not directories

// One directory entry found by find-first.
struct FindData {
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::int64_t modified = 0;  // host modification time, seconds since the epoch
  Text name;                  // DOS name, upper case (8.3 alias for a long host name)
  std::string host_name;      // the name as the host has it
};

// Find-first (4Eh) with an attribute and DOS wildcards: kOk with the first match,
// else kFileNotFound, kPathNotFound or kNoMoreFiles.
std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, FindData& found);

// Every entry matching pattern and attributes, in host directory order (the
// interpreter's DIR); kFileNotFound or kPathNotFound when there is none.
std::uint16_t FindAll(const Text& pattern, std::uint8_t attributes, std::vector<FindData>& found);

// Renames (moves within a drive) a file or directory (56h).
std::uint16_t RenameFile(const Text& from, const Text& to);

// The drive's free bytes, volume serial number (from the host file system's id) and
// label (empty when none is set), for DIR.
std::uint64_t FreeBytes(char drive);
std::uint32_t VolumeSerial(char drive);
Text VolumeLabel(char drive);

// The host path a DOS path names. For a path that does not exist yet (create), the
// last name is made lower case. kPathNotFound or kInvalidDrive on failure,
// kAccessDenied for a path that would leave its drive. The path is checked when it
// is handed out, not when the host later walks it again: to open a file, use File or
// OpenRedirection, which resolve and open in one step.
std::uint16_t ResolvePath(const Text& path, std::string& host_path, bool for_create = false);

// A host descriptor for a DOS path, opened beneath its drive's root in one step,
// for the command interpreter's redirections: an existing file to read, or a file
// to write (a new one in lower case; an existing one emptied, or appended to).
// kOk with fd set (the caller closes it), else the DOS error and fd left at -1.
std::uint16_t OpenRedirection(const Text& path, bool for_writing, bool append, int& fd);

// Whole-file access for the line readers: the file's bytes.
std::uint16_t ReadWholeFile(const Text& path, std::string& contents);

// A file opened for byte access; closed by its destructor.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::uint16_t OpenRead(const Text& path);
  // Creates or truncates (an existing file is overwritten). With read_back the
  // file can be read again through ReadBack once it is written.
  std::uint16_t Create(const Text& path, bool read_back = false);
  // Takes over written, a file created with read_back, to read it from its start
  // through this object's buffer: its bytes are handed to the host first. written
  // is closed; kOk, or the first write failure (written is then left as it was).
  std::uint16_t ReadBack(File& written);
  // Like Create, but the bytes go to a new file beside path, which Close puts in
  // path's place only when every write and the close succeeded; otherwise it is
  // removed and path stays as it was. Discard removes it without replacing.
  std::uint16_t CreateReplacement(const Text& path);
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }
  // The text-file end test: physical end, or the next byte is Ctrl-Z.
  bool AtTextEnd();
  // One byte; -1 at the physical end or on a read error.
  int ReadByte();
  // The bytes not yet taken, read from the host when none are left; they count as
  // taken once handed out. Empty at the physical end or on a read error. offset
  // gets the file position of the first of them.
  std::string_view ReadChunk(std::uint64_t& offset);
  // Whether a read has failed (ReadByte gave -1 before the end).
  bool ReadFailed() const { return read_failed_; }
  // Writes all of data: kDiskFull or kAccessDenied when it cannot.
  std::uint16_t Write(std::string_view data);
  // Writes length bytes of source from offset, copied by the host without passing
  // through this process where it can; source's own reading is not disturbed.
  // Failures as for Write.
  std::uint16_t WriteFrom(const File& source, std::uint64_t offset, std::uint64_t length);
  std::uint16_t Close();

 private:
  bool Fill();
  // Hands the pending bytes to the host; the first failure sticks until Close.
  std::uint16_t Flush();
  int fd_ = -1;
  // A large read buffer: a shown file of a MB costs four reads. Only what a read
  // fills is ever touched, so a small file's buffer stays mostly unmapped.
  char buffer_[262144];
  std::size_t pos_ = 0, len_ = 0;
  std::uint64_t buffer_offset_ = 0;  // file position of buffer_[0]
  std::string pending_;              // written bytes not yet handed to the host
  std::uint16_t write_error_ = kOk;
  bool read_failed_ = false;
  void EndReplacement(bool remove_new_file);
  int replacement_dir_ = -1;  // the folder of a replacement's new file and its target
  std::string replacement_;   // name of the new file a replacement writes, else empty
  std::string target_;        // name the replacement takes the place of
};

// An open file's bytes for a line reader, read as the lines are asked for.
class FileBytes final : public common::ByteSource {
 public:
  explicit FileBytes(File& file) : file_(file) {}
  int NextByte() override { return file_.ReadByte(); }

 private:
  File& file_;
};

// Runs a program and waits (4B00h). path resolves through the drive map (a host
// absolute path that exists is accepted too); tail, at most 126 characters, is
// passed as its words. The child inherits the environment with the current drive
// and directories added. kFileNotFound and the like when it cannot start;
// exit_code gets the child's code.
std::uint16_t RunProgram(const Text& path, const Text& tail, int& exit_code);

// A program the door relays while it runs: EX's program on a terminal of its own
// (its own session, that terminal its controlling terminal and standard streams),
// or DIR's interpreter with its standard output on a pipe (standard input and
// error on /dev/null). Neither holds the sysop's terminal or the caller's channel.
enum class ProgramOutput { kOwnTerminal, kPipe };
// Starts one such program (one at a time); kOk, or the DOS error when it cannot
// start. A program on a terminal of its own gets one of columns x rows.
std::uint16_t StartProgram(const Text& path, const Text& tail, ProgramOutput output, int columns = 0, int rows = 0);
// Takes what the program has written, at most size bytes, without waiting; 0 when
// nothing is there now. Once the program has ended, whatever it started is ended
// (a hang-up, a grace, a kill) and the rest of its output taken in.
std::size_t TakeProgramOutput(char* into, std::size_t size);
// Whether the program, everything it started and all of its output are done.
bool ProgramFinished();
// The program's exit code, once finished (128 + the signal for a killed one).
int ProgramExitCode();
// Keys for the program's terminal; what its full input cannot take is dropped.
// Keys given once the program has ended are kept for the door (below).
void GiveProgramInput(std::string_view bytes);
// The keys the program's terminal held unread when the program ended, and those
// given after, as the terminal had them (Enter as CR): type-ahead for the door, as
// DOS leaves it for the next program. Taken once; empty for a pipe's program.
std::string TakeUnreadProgramKeys();
// Ends the program at once, with everything it started, and forgets it; nothing
// when none runs.
void EndProgram();

}  // namespace platform::dos
