// The monitor socket's key: a secret the node writes beside its socket, mode 0600,
// which a reader sends before anything else. The peer check cannot tell a program
// the door started from the sysop (both run as the door's user), but the jail keeps
// such a program from reading the key, so only a reader outside the jail proves it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::monitor {

// The key's random bytes, and its text (lower-case hex), the proof's payload.
inline constexpr std::size_t kKeyRandomBytes = 32;
inline constexpr std::size_t kKeyTextBytes = kKeyRandomBytes * 2;

// The key file of the socket at socket_path: beside it, named <socket>.key.
std::string KeyPathFor(const std::string& socket_path);

// A fresh key from the kernel's random source; false with a message when none came.
bool MakeKey(std::string& key, std::string& error);

// Writes key to a new file at path, mode 0600, replacing a file left there by a
// killed node; a link at path is removed, never followed. False with a message.
bool WriteKeyFile(const std::string& path, const std::string& key, std::string& error);

// Reads the key at path (a link is not followed); false, with errno set, when it
// cannot be read or does not hold a key.
bool ReadKeyFile(const std::string& path, std::string& key);

// Whether proof is key, in a time that does not depend on where they differ.
bool SameKey(std::string_view proof, std::string_view key);

}  // namespace platform::monitor
