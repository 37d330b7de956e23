// The caller's telnet bytes before the telnet library sees them: a subnegotiation
// whose body grows past a bound is dropped whole. The library itself gives up on one
// at its buffer's size and takes the rest of it as data, so an endless one would
// arrive as typed keys. And a COMPRESS2 subnegotiation reaches the library as one of
// an option it gives no meaning to: after a COMPRESS2 one the library unpacks all
// that follows, and the door asks no caller to compress (a server takes no
// compressed stream), while a few dozen compressed bytes unpack into thousands of
// negotiations for the door to answer. A body the caller ends with IAC and a byte
// other than SE reaches the library closed by IAC SE first, then as IAC and that
// command: the library's own reading of such an end, after some options' contents
// (an environment), takes the byte after the command for the command, so a caller
// could open a COMPRESS2 subnegotiation this guard did not see.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::fossil {

class SubnegotiationGuard {
 public:
  // Far more than any option the door meets needs (a window size, a terminal type,
  // an environment), well below the library's own buffer.
  static constexpr std::size_t kMaxBody = 4096;

  // Hands sink(bytes, count), in order, the bytes the library may see: everything
  // but the body bytes of a subnegotiation past kMaxBody. The framing (IAC SB ...
  // IAC SE) stays, so the library leaves the subnegotiation where the caller ends it.
  template <typename Sink>
  void Pass(const std::uint8_t* data, std::size_t n, Sink&& sink) {
    std::size_t run = 0;  // where the current run of passed bytes starts
    for (std::size_t i = 0; i < n; ++i) {
      const Verdict v = Take(data[i]);
      if (v == Verdict::kPass) continue;
      if (i > run) sink(data + run, i - run);
      if (v == Verdict::kPassAfterHeldIac) {
        sink(&kHeldIac, 1);
        run = i;
      } else if (v == Verdict::kCloseBody || v == Verdict::kCloseBodyAfterHeldIac) {
        // IAC SE (its IAC already passed unless held), then the IAC of this command.
        if (v == Verdict::kCloseBody) {
          sink(kCloseBody + 1, sizeof kCloseBody - 1);
        } else {
          sink(kCloseBody, sizeof kCloseBody);
        }
        run = i;
      } else {
        if (v == Verdict::kInertOption) sink(&kInertOption, 1);
        run = i + 1;
      }
    }
    if (n > run) sink(data + run, n - run);
  }

 private:
  enum class State : std::uint8_t { kData, kCommand, kOption, kSubnegotiationOption, kBody, kBodyIac };
  enum class Verdict : std::uint8_t {
    kPass,
    kDrop,
    kPassAfterHeldIac,
    kInertOption,
    kCloseBody,
    kCloseBodyAfterHeldIac,
  };
  static constexpr std::uint8_t kHeldIac = 0xFF;
  // IAC SE IAC: what closes a body its caller ended with another command.
  static constexpr std::uint8_t kCloseBody[3] = {0xFF, 0xF0, 0xFF};
  static constexpr std::uint8_t kCompress2 = 86;
  // What a COMPRESS2 subnegotiation's option byte becomes: EXOPL, which the door
  // does not know and the library hands on as an ordinary subnegotiation.
  static constexpr std::uint8_t kInertOption = 0xFF;

  // What becomes of one byte; moves the state on.
  Verdict Take(std::uint8_t b);
  // The byte after an IAC outside a body, or after one that ends a body: moves the
  // state on as the library reads that command.
  void Command(std::uint8_t b);

  State state_ = State::kData;
  std::size_t body_ = 0;      // body bytes of the current subnegotiation so far
  bool iac_held_ = false;     // the IAC before this byte was dropped, past the bound
};

}  // namespace platform::fossil
