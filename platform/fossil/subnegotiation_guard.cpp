// Dropping the over-long part of a telnet subnegotiation before the library sees it.
#include "platform/fossil/subnegotiation_guard.h"

namespace platform::fossil {

namespace {
constexpr std::uint8_t kIAC = 0xFF;
constexpr std::uint8_t kSB = 0xFA;
constexpr std::uint8_t kWILL = 0xFB;
constexpr std::uint8_t kDONT = 0xFE;
}  // namespace

// Follows the telnet framing as the library reads it: commands, negotiations with
// their option byte, and subnegotiation bodies, in which IAC IAC is one data byte and
// IAC with anything else ends the body.
SubnegotiationGuard::Verdict SubnegotiationGuard::Take(std::uint8_t b) {
  switch (state_) {
    case State::kData:
      if (b == kIAC) state_ = State::kCommand;
      return Verdict::kPass;
    case State::kCommand:
      if (b == kSB) {
        state_ = State::kBody;
        body_ = 0;
      } else {
        state_ = b >= kWILL && b <= kDONT ? State::kOption : State::kData;
      }
      return Verdict::kPass;
    case State::kOption:
      state_ = State::kData;
      return Verdict::kPass;
    case State::kBody:
      if (b == kIAC) {
        // Past the bound the IAC waits for the byte after it to tell what it is.
        state_ = State::kBodyIac;
        iac_held_ = body_ >= kMaxBody;
        return iac_held_ ? Verdict::kDrop : Verdict::kPass;
      }
      return ++body_ <= kMaxBody ? Verdict::kPass : Verdict::kDrop;
    case State::kBodyIac: {
      const bool held = iac_held_;
      iac_held_ = false;
      if (b == kIAC) {  // a data byte FFh of the body
        state_ = State::kBody;
        if (held) return Verdict::kDrop;
        ++body_;
        return Verdict::kPass;
      }
      // SE, or any other command, ends the body.
      state_ = State::kData;
      return held ? Verdict::kPassAfterHeldIac : Verdict::kPass;
    }
  }
  return Verdict::kPass;
}

}  // namespace platform::fossil
