// A raw watcher on a node's monitor socket for the session benchmarks: it proves
// itself with the node's key, attaches
// and reads everything the node sends, on a thread of its own, as a monitor that
// keeps up would; the bytes and frames it got are counted.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/monitor/monitor_key.h"
#include "platform/monitor/monitor_protocol.h"
#include "platform/monitor/socket_path.h"

namespace bench_support {

class RawWatcher {
 public:
  ~RawWatcher() { Stop(); }
  // Attaches; false when the socket cannot be reached within a second.
  bool Attach(const std::string& path) {
    for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
      fd_ = platform::monitor::ConnectTo(path);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd_ < 0) return false;
    std::string key;
    if (!platform::monitor::ReadKeyFile(platform::monitor::KeyPathFor(path), key)) return false;
    std::string attach;
    platform::monitor::AppendMessage(attach, platform::monitor::MessageType::kProof, key);
    platform::monitor::AppendMessage(attach, platform::monitor::MessageType::kAttach);
    if (send(fd_, attach.data(), attach.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(attach.size())) return false;
    running_ = true;
    thread_ = std::thread([this] {
      platform::monitor::Decoder decoder;
      std::uint8_t buf[65536];
      while (running_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        bytes += static_cast<std::size_t>(n);
        std::size_t used = 0;
        while (used < static_cast<std::size_t>(n)) {
          used += decoder.Feed(buf + used, static_cast<std::size_t>(n) - used);
          if (!decoder.Ready()) continue;
          if (decoder.Type() == platform::monitor::MessageType::kScreen) ++frames;
          decoder.Take();
        }
      }
    });
    return true;
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::atomic<std::size_t> bytes{0};
  std::atomic<std::size_t> frames{0};

 private:
  int fd_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace bench_support
