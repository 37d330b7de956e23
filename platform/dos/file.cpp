// Files opened for byte access and whole-file reads, with DOS error codes; every
// file is opened beneath its drive's root in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/process_state.h"

namespace platform::dos {

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::size_t kFlushAt = 32768;  // a file of a MB written byte by byte costs 30 calls
constexpr mode_t kPermissionBits = 07777;
constexpr int kReplacementTries = 100;  // new names tried before a replacement gives up
// Whole-file reads serve configuration, drop and capture files; anything bigger
// than this is refused rather than read into memory.
constexpr std::size_t kWholeFileLimit = 256u << 20;

// A file opened with O_NONBLOCK as its only status flag blocks again: setting no
// flag clears it in one call instead of reading the flags first.
void ClearStatusFlags(int fd) { fcntl(fd, F_SETFL, 0); }

// Opens an existing regular file for reading, beneath its drive's root; a pipe or
// device is refused, so no open or read can hang.
std::uint16_t OpenExisting(const Text& path, int& fd) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.self) return kAccessDenied;
  if (!t.exists || t.wild || t.broken_link) return kFileNotFound;
  HostFd file = OpenReal(t.dir.drive, t.real, O_RDONLY | O_NONBLOCK);
  if (!file) return DosErrorFromErrno(errno);
  struct stat st {};
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
  fd = file.Release();
  ClearStatusFlags(fd);
  return kOk;
}

// Opens a new or overwritten file for writing, beneath its drive's root:
// read-only files, directories and anything but a regular file are refused, and
// an existing file is emptied only once it has passed those checks.
std::uint16_t OpenForCreation(const Text& path, int& fd, int access = O_WRONLY) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.self || t.broken_link) return kAccessDenied;
  std::vector<std::string> names = t.real;
  int flags = access | O_NONBLOCK;
  if (!t.exists) {
    if (t.wild || !CreatableName(t.name)) return kPathNotFound;
    names = t.dir.real;
    names.push_back(LowerName(t.name));
    flags |= O_CREAT;
  }
  HostFd file = OpenReal(t.dir.drive, names, flags, kNewFileMode);
  if (!file) return DosErrorFromErrno(errno);
  struct stat st {};
  if (fstat(file.Get(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || (t.exists && (st.st_mode & kWriteBits) == 0)) return kAccessDenied;
  if (ftruncate(file.Get(), 0) != 0) return DosErrorFromErrno(errno);
  fd = file.Release();
  ClearStatusFlags(fd);
  return kOk;
}

// A name for the new file of a replacement, hidden, beside the target.
std::string ReplacementName(int attempt) {
  unsigned& counter = State().replacement_counter;
  return ".vorlask-new-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(attempt);
}

// Where a replacement goes, beneath the drive's root: the real names of the folder
// that holds the file (a link inside the drive is followed, not replaced), the
// file's own name there, and the mode the new file gets. An existing target must be
// a writable regular file.
std::uint16_t ReplacementPlace(const Text& path, char& drive, std::vector<std::string>& folder, std::string& name,
                               mode_t& mode) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.self || t.broken_link) return kAccessDenied;
  mode = kNewFileMode;
  drive = t.dir.drive;
  if (t.exists) {
    HostFd existing = OpenReal(t.dir.drive, t.real, O_PATH);
    struct stat st {};
    if (!existing || fstat(existing.Get(), &st) != 0) return DosErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode) || (st.st_mode & kWriteBits) == 0) return kAccessDenied;
    mode = st.st_mode & kPermissionBits;
    folder = t.real;
  } else {
    if (t.wild || !CreatableName(t.name)) return kPathNotFound;
    folder = t.dir.real;
    folder.push_back(LowerName(t.name));
  }
  name = folder.back();
  folder.pop_back();
  return kOk;
}

}  // namespace

File::~File() {
  Discard();
  Close();
}

std::uint16_t File::CreateReplacement(const Text& path) {
  Close();
  char drive = 0;
  std::vector<std::string> folder;
  std::string name;
  mode_t mode = kNewFileMode;
  if (std::uint16_t e = ReplacementPlace(path, drive, folder, name, mode)) return e;
  HostFd dir = OpenReal(drive, folder, O_RDONLY | O_DIRECTORY);
  if (!dir) return DosErrorFromErrno(errno);
  for (int attempt = 0; attempt < kReplacementTries; ++attempt) {
    const std::string fresh = ReplacementName(attempt);
    fd_ = openat(dir.Get(), fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) return DosErrorFromErrno(errno);
    if (mode != kNewFileMode) fchmod(fd_, mode);  // the replaced file's mode, not the umask's
    replacement_dir_ = dir.Release();
    replacement_ = fresh;
    target_ = name;
    return kOk;
  }
  return kAccessDenied;
}

// The replacement's folder is let go, and the new file with it unless it was put in
// the target's place.
void File::EndReplacement(bool remove_new_file) {
  if (remove_new_file) unlinkat(replacement_dir_, replacement_.c_str(), 0);
  close(replacement_dir_);
  replacement_dir_ = -1;
  replacement_.clear();
  target_.clear();
}

void File::Discard() {
  if (replacement_.empty()) return;
  pending_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  EndReplacement(true);
  write_error_ = kOk;
}

std::uint16_t File::OpenRead(const Text& path) {
  Close();
  return OpenExisting(path, fd_);
}

std::uint16_t File::Create(const Text& path, bool read_back) {
  Close();
  return OpenForCreation(path, fd_, read_back ? O_RDWR : O_WRONLY);
}

std::uint16_t File::ReadBack(File& written) {
  Close();
  if (written.fd_ < 0) return kInvalidHandle;
  if (written.Flush() != kOk) return written.write_error_;
  if (lseek(written.fd_, 0, SEEK_SET) != 0) return DosErrorFromErrno(errno);
  fd_ = std::exchange(written.fd_, -1);
  written.Close();
  return kOk;
}

bool File::Fill() {
  if (fd_ < 0) return false;
  buffer_offset_ += len_;
  pos_ = len_ = 0;
  ssize_t n;
  do {
    n = read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) read_failed_ = true;
  if (n <= 0) return false;
  len_ = static_cast<std::size_t>(n);
  return true;
}

bool File::AtTextEnd() {
  if (pos_ == len_ && !Fill()) return true;
  return static_cast<std::uint8_t>(buffer_[pos_]) == kCtrlZ;
}

int File::ReadByte() {
  if (pos_ == len_ && !Fill()) return -1;
  return static_cast<std::uint8_t>(buffer_[pos_++]);
}

std::string_view File::ReadChunk(std::uint64_t& offset) {
  if (pos_ == len_ && !Fill()) {
    offset = buffer_offset_ + len_;
    return {};
  }
  offset = buffer_offset_ + pos_;
  const std::string_view chunk(buffer_ + pos_, len_ - pos_);
  pos_ = len_;
  return chunk;
}

std::uint16_t File::Flush() {
  std::size_t done = 0;
  while (write_error_ == kOk && done < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      write_error_ = DosErrorFromErrno(errno);
    }
  }
  pending_.clear();
  return write_error_;
}

std::uint16_t File::Write(std::string_view data) {
  if (fd_ < 0) return kInvalidHandle;
  if (write_error_ != kOk) return write_error_;
  // The room for a whole step is taken at the first write, not at the open: a file
  // whose bytes the host copies needs none.
  if (pending_.capacity() < 2 * kFlushAt) pending_.reserve(2 * kFlushAt);
  pending_.append(data);
  return pending_.size() >= kFlushAt ? Flush() : std::uint16_t{kOk};
}

std::uint16_t File::WriteFrom(const File& source, std::uint64_t offset, std::uint64_t length) {
  if (fd_ < 0 || source.fd_ < 0) return kInvalidHandle;
  if (Flush() != kOk) return write_error_;
  auto from = static_cast<off64_t>(offset);
  // The host copies within its own file cache; a file system that cannot gets the
  // bytes read and written in steps.
  while (length > 0) {
    const ssize_t n = copy_file_range(source.fd_, &from, fd_, nullptr, length, 0);
    if (n > 0) {
      length -= static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return write_error_ = kGeneralFailure;  // the source is shorter than asked
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return write_error_ = DosErrorFromErrno(errno);
    }
    break;
  }
  char step[16384];
  while (length > 0) {
    const ssize_t n = pread(source.fd_, step, std::min<std::uint64_t>(length, sizeof step), from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return write_error_ = kGeneralFailure;
    from += n;
    length -= static_cast<std::uint64_t>(n);
    pending_.assign(step, static_cast<std::size_t>(n));
    if (Flush() != kOk) return write_error_;
  }
  return kOk;
}

std::uint16_t File::Close() {
  if (fd_ < 0) return kOk;
  std::uint16_t result = Flush();
  if (close(fd_) != 0 && result == kOk && errno != EINTR) result = DosErrorFromErrno(errno);
  fd_ = -1;
  pos_ = len_ = 0;
  buffer_offset_ = 0;
  pending_.clear();
  write_error_ = kOk;
  read_failed_ = false;
  if (!replacement_.empty()) {
    // The new file takes the target's place only when it is whole, in one step on
    // the folder both lie in.
    if (result == kOk && renameat(replacement_dir_, replacement_.c_str(), replacement_dir_, target_.c_str()) != 0) {
      result = DosErrorFromErrno(errno);
    }
    EndReplacement(result != kOk);
  }
  return result;
}

std::uint16_t OpenRedirection(const Text& path, bool for_writing, bool append, int& fd) {
  fd = -1;
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.broken_link) return for_writing ? kAccessDenied : kFileNotFound;
  std::vector<std::string> names = t.real;
  int flags = O_RDONLY;
  if (for_writing) flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  if (!t.exists) {
    if (!for_writing) return t.wild ? kPathNotFound : kFileNotFound;
    if (t.wild || !CreatableName(t.name)) return kPathNotFound;
    names = t.dir.real;
    names.push_back(LowerName(t.name));
  }
  HostFd file = OpenReal(t.dir.drive, names, flags, kNewFileMode);
  if (!file) return DosErrorFromErrno(errno);
  fd = file.Release();
  return kOk;
}

std::uint16_t ReadWholeFile(const Text& path, std::string& contents) {
  contents.clear();
  int fd = -1;
  if (std::uint16_t e = OpenExisting(path, fd)) return e;
  std::uint16_t result = kOk;
  char chunk[8192];
  while (true) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result = kGeneralFailure;
      break;
    }
    if (contents.size() + static_cast<std::size_t>(n) > kWholeFileLimit) {
      result = kNotEnoughMemory;
      break;
    }
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  if (result != kOk) contents.clear();
  return result;
}

}  // namespace platform::dos
