#include "platform/monitor/monitor_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/monitor/monitor_protocol.h"
#include "platform/os/process.h"

namespace platform::monitor {

static_assert(kKeyTextBytes == kProofPayload, "the proof carries the key's text whole");

namespace {

constexpr mode_t kKeyMode = 0600;
constexpr char kHexDigits[] = "0123456789abcdef";

// Whether text has the key's shape: kKeyTextBytes lower-case hex digits.
bool LooksLikeKey(std::string_view text) {
  if (text.size() != kKeyTextBytes) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string KeyPathFor(const std::string& socket_path) { return socket_path + ".key"; }

bool MakeKey(std::string& key, std::string& error) {
  std::array<std::uint8_t, kKeyRandomBytes> random{};
  std::size_t have = 0;
  while (have < random.size()) {
    const ssize_t n = getrandom(random.data() + have, random.size() - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("no random key: ") + std::strerror(errno);
      return false;
    }
    have += static_cast<std::size_t>(n);
  }
  key.clear();
  for (std::uint8_t b : random) {
    key += kHexDigits[b >> 4];
    key += kHexDigits[b & 0x0F];
  }
  return true;
}

bool WriteKeyFile(const std::string& path, const std::string& key, std::string& error) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // O_EXCL: a file that came back in between is refused, never written through.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kKeyMode);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = fchmod(fd, kKeyMode) == 0 && os::WriteAll(fd, key);
  const int saved = errno;
  if (close(fd) != 0 || !written) {
    error = path + ": " + std::strerror(written ? errno : saved);
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool ReadKeyFile(const std::string& path, std::string& key) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[kKeyTextBytes + 1];
  std::size_t have = 0;
  while (have < sizeof text) {
    const ssize_t n = read(fd, text + have, sizeof text - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!LooksLikeKey(std::string_view(text, have))) {
    errno = EINVAL;
    return false;
  }
  key.assign(text, have);
  return true;
}

bool SameKey(std::string_view proof, std::string_view key) {
  if (proof.size() != key.size() || key.empty()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < key.size(); ++i) differ |= static_cast<unsigned char>(proof[i] ^ key[i]);
  return differ == 0;
}

}  // namespace platform::monitor
