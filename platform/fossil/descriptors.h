// The descriptors behind a port: blocking mode, what kind of file they are, the
// socket options that keep a dead peer from hanging the door, and file identity.
#pragma once

#include <cstdint>
#include <string>

namespace platform::fossil {

// Opens a device path for reading and writing without making it the controlling
// terminal; -1 with the system's reason when it cannot.
int OpenDevice(const std::string& path, std::string& reason);
void CloseDevice(int fd);

// The descriptor's status flags (-1 when it is not open).
int DescriptorFlags(int fd);
// Notes which descriptors the door was started with, before it opens any of its
// own; a channel the BBS names (DOOR32.SYS's handle) must be one of them.
void NoteInheritedDescriptors();
// Whether fd was open when the door started (any open one, before the note).
bool Inherited(int fd);
void SetDescriptorFlags(int fd, int flags);
// The flags with non-blocking mode added, or taken away.
int NonBlocking(int flags);
int Blocking(int flags);
// Whether the flags are those of a descriptor open for reading and writing.
bool OpenForReadAndWrite(int flags);

bool IsSocket(int fd);
// Whether fd is of a kind a caller's bytes can come through: a socket, a terminal or
// another character device, or a pipe; never a regular file or a folder.
bool IsChannelKind(int fd);
// The socket's peer is on this machine: loopback address or a local (Unix) socket.
bool PeerIsLocal(int fd);
// Keepalive probes, no send coalescing and a send timeout (TCP where it applies).
void ConfigureSocket(int fd, int send_timeout_ms);
// Ends both directions of a socket, so the peer sees the hang-up.
void ShutdownSocket(int fd);

// The identity of an open file or of a path (device and inode); {0, 0} when unknown.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool Known() const { return device != 0 || inode != 0; }
  friend bool operator==(const FileId&, const FileId&) = default;
};
FileId IdOfDescriptor(int fd);
FileId IdOfPath(const std::string& path);

// The system's text for an error number.
std::string ErrorText(int error_number);

}  // namespace platform::fossil
