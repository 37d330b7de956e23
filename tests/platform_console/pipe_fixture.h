// Pipes standing in for a terminal's input and output in console tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace console_test {

// A pipe whose read end never blocks.
struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_fd = fds[0];
      write_fd = fds[1];
      fcntl(read_fd, F_SETFL, O_NONBLOCK);
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Everything written so far and not yet taken.
  std::string Take() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while (read_fd >= 0 && (n = read(read_fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  void Put(std::string_view bytes) { (void)!write(write_fd, bytes.data(), bytes.size()); }
  void CloseRead() {
    if (read_fd >= 0) close(read_fd);
    read_fd = -1;
  }
  void CloseWrite() {
    if (write_fd >= 0) close(write_fd);
    write_fd = -1;
  }

  int read_fd = -1;
  int write_fd = -1;
};

}  // namespace console_test
