/*
 * Plays the caller's end of a telnet connection over a blocking loopback socket, with libtelnet as
 * the protocol engine. ReadSome takes bytes off the socket, keeps them raw in wire_ and hands them
 * to libtelnet, which calls OnEvent to add decoded text, note offers or send replies through Send.
 * Nothing runs in the background: option replies go out only while WaitFor or WaitClosed is
 * reading. Connect comes first, since the other calls work on the socket it leaves in fd_.
 */
#include "tests/e2e/telnet_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace e2e {

namespace {

constexpr int kRetryMs = 20;
constexpr int kPollMs = 20;

// Columns are option, our side, peer's side: the client won't perform either option itself but
// answers the peer's WILL with DO. The -1 entry ends the table for libtelnet.
const telnet_telopt_t kOptions[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
                                    {-1, 0, 0}};

// The loopback address with the given port.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose at bind; getsockname then reads the chosen number back into a.
  sockaddr_in a = Loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

TelnetClient::TelnetClient() : telnet_(telnet_init(kOptions, &TelnetClient::OnEvent, 0, this)) {}

TelnetClient::~TelnetClient() {
  if (fd_ >= 0) close(fd_);
  if (telnet_) telnet_free(telnet_);
}

bool TelnetClient::Connect(int port, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    close(fd_);
    // Each try needs a fresh socket, and -1 keeps the destructor from closing this descriptor a
    // second time.
    fd_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
  }
  return false;
}

void TelnetClient::OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
  auto* self = static_cast<TelnetClient*>(user);
  if (ev->type == TELNET_EV_DATA) self->text_.append(ev->data.buffer, ev->data.size);
  if (ev->type == TELNET_EV_SEND) self->Send(ev->data.buffer, ev->data.size);
  if (ev->type == TELNET_EV_WILL) self->offers_.push_back(static_cast<char>(ev->neg.telopt));
}

void TelnetClient::Send(const char* p, std::size_t n) {
  // write may take only part of the buffer, so p and n move on by what was taken.
  while (n > 0) {
    ssize_t w = write(fd_, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// telnet_send doubles 0xFF bytes and returns the result through OnEvent as a SEND event. It
// doesn't translate line ends, so s must already hold CR LF.
void TelnetClient::Type(const std::string& s) { telnet_send(telnet_, s.data(), s.size()); }

bool TelnetClient::ReadSome(int wait_ms) {
  if (closed_ || fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  // A quiet wait is still true, so callers go on looping until their own deadline.
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[4096];
  const ssize_t r = read(fd_, buf, sizeof buf);
  if (r <= 0) {
    closed_ = true;
    return false;
  }
  wire_.append(buf, static_cast<std::size_t>(r));
  telnet_recv(telnet_, buf, static_cast<std::size_t>(r));
  return true;
}

bool TelnetClient::WaitFor(const std::string& expected, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Searches everything received so far, so text that came earlier succeeds without a read.
  while (text_.find(expected) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || !ReadSome(kPollMs)) {
      return text_.find(expected) != std::string::npos;
    }
  }
  return true;
}

bool TelnetClient::WaitClosed(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Data read while waiting still reaches text_, so a farewell message can be checked afterwards.
  while (ReadSome(kPollMs)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

}  // namespace e2e
