// Where a node's monitor socket lies and how it is made: the VORLASK_MONITOR setting
// or the default folder ($XDG_RUNTIME_DIR/vorlask, else /tmp/vorlask-<uid>), the
// folder's owner and mode rules, and a listening socket of mode 0600 that replaces
// a stale one left by a killed node.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::monitor {

// The folder the default sockets lie in, for the given XDG_RUNTIME_DIR (empty when
// unset) and user.
std::string DefaultSocketFolder(std::string_view xdg_runtime_dir, uid_t uid);
// The default socket of a node in that folder: node<N>.sock.
std::string NodeSocketPath(const std::string& folder, unsigned node);

struct SocketChoice {
  bool off = false;    // VORLASK_MONITOR=off: no socket
  std::string path;    // the socket
  std::string folder;  // the default folder to make and check; empty for a path given
};
// What VORLASK_MONITOR (empty when unset) asks for node.
SocketChoice ChooseSocket(std::string_view setting, std::string_view xdg_runtime_dir, uid_t uid, unsigned node);

// Makes the folder (mode 0700) when missing; an existing one must be a real folder
// of this user's, open to nobody else. False with a message saying why not.
bool PrepareSocketFolder(const std::string& folder, uid_t uid, std::string& error);

// A listening socket at path, mode 0600, close-on-exec and non-blocking. A socket
// file no process listens on (a killed node's) is replaced; a live one, or another
// kind of file, is left alone and refused. -1 with a message.
int ListenAt(const std::string& path, std::string& error);

// Connects to the socket at path (close-on-exec, blocking); -1 with errno set.
int ConnectTo(const std::string& path);

}  // namespace platform::monitor
