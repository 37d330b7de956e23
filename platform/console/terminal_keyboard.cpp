#include "platform/console/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/cp437.h"
#include "platform/console/console_watcher.h"
#include "platform/exit_chain.h"

namespace platform::console {

namespace {
// Bytes read from the terminal at a time.
constexpr std::size_t kReadBytes = 128;
}  // namespace

common::KeyDecoderOptions LocalTerminalKeys() {
  return {.escape_is_alt = true, .delete_is_backspace = true, .from_unicode = common::Cp437FromUnicode};
}

TerminalKeyboard::TerminalKeyboard(ConsoleTerminal& console, Clock& clock)
    : console_(console), clock_(clock), decoder_(LocalTerminalKeys()) {}

// Moves what the terminal has sent into the decoder, without waiting; the end of
// the input or an error on it means the terminal is gone. The clock is read only
// for bytes read and while a sequence waits for its rest, so a display that looks
// for a key before every byte costs no clock read.
void TerminalKeyboard::Pump() {
  std::array<std::uint8_t, kReadBytes> buffer;
  for (;;) {
    const int fd = console_.InputDescriptor();
    const std::size_t room = decoder_.InputRoom();
    if (fd < 0 || room == 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) console_.Lost();
      break;
    }
    const std::size_t want = std::min(room, buffer.size());
    const ssize_t n = read(fd, buffer.data(), want);
    if (n > 0) {
      decoder_.Feed(buffer.data(), static_cast<std::size_t>(n), clock_.SteadyMs());
      if (static_cast<std::size_t>(n) < want) break;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    console_.Lost();
    break;
  }
  if (decoder_.Pending()) decoder_.Tick(clock_.SteadyMs());
}

// Nothing new came, but a held sequence start may have waited long enough.
void TerminalKeyboard::ForceHeld() {
  decoder_.Tick(clock_.SteadyMs());
}

bool TerminalKeyboard::KeyWaiting() {
  if (typist_half_) return true;
  if (console_.InputMayBeWaiting()) {
    Pump();
  } else if (decoder_.Pending()) {
    ForceHeld();
  }
  if (!decoder_.HasKey()) return WatcherKeyWaiting();
  console_.StartDrawing();
  return true;
}

int TerminalKeyboard::MsUntilDue() { return decoder_.MsUntilDue(clock_.SteadyMs()); }

void TerminalKeyboard::TakeBack(const std::uint8_t* bytes, std::size_t count) {
  // The door has taken every key decoded so far (it gives them back with these), so
  // what the terminal sends next comes after them.
  decoder_.Feed(bytes, std::min(count, decoder_.InputRoom()), clock_.SteadyMs());
}

// A key byte from the watcher's typist; after its 0 the scan code comes from there too.
std::uint8_t TerminalKeyboard::TakeTypistKey() {
  const std::uint8_t k = TakeWatcherKey();
  typist_half_ = !typist_half_ && k == common::kExtendedKey;
  return k;
}

std::uint8_t TerminalKeyboard::ReadKey() {
  console_.StartDrawing();
  if (typist_half_) return TakeTypistKey();
  for (;;) {
    ActOnEndSignals();
    Pump();
    if (decoder_.HasKey()) return decoder_.TakeKey();
    if (WatcherKeyWaiting()) return TakeTypistKey();
    if (HangupSignalled() || console_.IsLost()) Halt(0);
    console_.Refresh();
    LetWatcherLook();
    const int forced = decoder_.MsUntilDue(clock_.SteadyMs());
    const int timeout = forced >= 0 ? std::min(forced, kIdleWaitMs) : kIdleWaitMs;
    pollfd p{console_.InputDescriptor(), POLLIN, 0};
    poll(&p, p.fd >= 0 ? 1 : 0, timeout);
  }
}

}  // namespace platform::console
