// Placeholder until the DOS file system lands: every operation fails.
#include "platform/dos/dos.h"

namespace platform::dos {
// Gives the DOS layer fixed answers without touching the host: start-up, closing a file and taking
// the capture lock succeed, drive C: at its root is reported as current though no drive counts as
// mapped, and the calls that look up, change or run something return an error code.
bool InitDrives(std::string_view, std::string&) { return true; }
char CurrentDrive() { return 'C'; }
std::uint16_t SelectDrive(char) { return kInvalidDrive; }
bool DriveMapped(char) { return false; }
std::string DriveRoot(char) { return {}; }
Text CurrentDirectory() { return "C:\\"; }
Text CurrentDirectoryOf(char) { return "C:\\"; }
std::uint16_t SetCurrentDirectory(const Text&) { return kPathNotFound; }
std::uint16_t ChangeDirectory(const Text&) { return kPathNotFound; }
std::uint16_t MakeDirectory(const Text&) { return kAccessDenied; }
std::uint16_t RemoveDirectory(const Text&) { return kAccessDenied; }
std::uint16_t DeleteFile(const Text&) { return kFileNotFound; }
std::uint16_t FindFirst(const Text&, std::uint8_t, FindData&) { return kFileNotFound; }
std::uint16_t ResolvePath(const Text&, std::string&, bool) { return kPathNotFound; }
std::uint16_t ReadWholeFile(const Text&, std::string&) { return kFileNotFound; }
File::~File() {}
std::uint16_t File::OpenRead(const Text&) { return kFileNotFound; }
std::uint16_t File::Create(const Text&) { return kAccessDenied; }
// Reports the end at once, in step with ReadByte's -1, so a loop that reads until either one
// signals the end stops before its first byte.
bool File::AtTextEnd() { return true; }
int File::ReadByte() { return -1; }
std::uint16_t File::Write(std::string_view) { return kAccessDenied; }
std::uint16_t File::Close() { return kOk; }
bool File::Fill() { return false; }
// Sets exit_code to 0 even though nothing ran, so the returned kFileNotFound is what tells a
// failed start from a program that ended with 0.
std::uint16_t RunProgram(const Text&, const Text&, int& exit_code) {
  exit_code = 0;
  return kFileNotFound;
}
}  // namespace platform::dos
namespace platform::dos {
std::uint16_t FindAll(const Text&, std::uint8_t, std::vector<FindData>&) { return kFileNotFound; }
std::uint16_t RenameFile(const Text&, const Text&) { return kAccessDenied; }
std::uint64_t FreeBytes(char) { return 0; }
std::uint32_t VolumeSerial(char) { return 0; }
Text VolumeLabel(char) { return {}; }
CaptureLock::~CaptureLock() {}
// Succeeds without holding anything, which is why Release and the destructor have nothing to undo.
std::uint16_t CaptureLock::Acquire() { return kOk; }
void CaptureLock::Release() {}
}  // namespace platform::dos
