// A telnet-speaking caller for end-to-end tests: connects to a loopback port,
// agrees to the door's ECHO and SUPPRESS-GO-AHEAD offers, and keeps both the
// decoded text (what the caller's terminal shows) and the raw bytes of the wire.
#pragma once

#include <cstddef>  // libtelnet.h uses size_t without including it

#include <libtelnet.h>

#include <string>

namespace e2e {

// A free loopback TCP port (bound once and released, so a listener can take it).
int FreeLoopbackPort();

class TelnetClient {
 public:
  TelnetClient();
  ~TelnetClient();
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  // Connects to 127.0.0.1:port, retrying for a while a listener that is not up yet.
  bool Connect(int port, int timeout_ms = 2000);
  // The client types (Enter as CR LF, as telnet clients send it).
  void Type(const std::string& s);
  // Reads until the decoded text holds what is expected; false at the timeout or
  // when the connection ends without it.
  bool WaitFor(const std::string& expected, int timeout_ms = 3000);
  // Reads until the door closes the connection; false at the timeout.
  bool WaitClosed(int timeout_ms = 3000);

  const std::string& text() const { return text_; }      // telnet removed
  const std::string& wire() const { return wire_; }      // as sent
  const std::string& offers() const { return offers_; }  // options offered (WILL)

 private:
  static void OnEvent(telnet_t*, telnet_event_t* ev, void* user);
  void Send(const char* p, std::size_t n);
  // Reads what is waiting, for up to wait_ms; false once the connection has ended.
  bool ReadSome(int wait_ms);

  int fd_ = -1;
  bool closed_ = false;
  telnet_t* telnet_ = nullptr;
  std::string text_;
  std::string wire_;
  std::string offers_;
};

}  // namespace e2e
