// Dropping the over-long part of a telnet subnegotiation before the library sees it.
#include "platform/fossil/subnegotiation_guard.h"

namespace platform::fossil {

namespace {
constexpr std::uint8_t kIAC = 0xFF;
constexpr std::uint8_t kSE = 0xF0;
constexpr std::uint8_t kSB = 0xFA;
constexpr std::uint8_t kWILL = 0xFB;
constexpr std::uint8_t kDONT = 0xFE;
}  // namespace

void SubnegotiationGuard::Command(std::uint8_t b) {
  if (b == kSB) {
    state_ = State::kSubnegotiationOption;
  } else {
    state_ = b >= kWILL && b <= kDONT ? State::kOption : State::kData;
  }
}

// Follows the telnet framing as the library reads it: commands, negotiations with
// their option byte, subnegotiations with theirs (any byte, FFh included) and their
// bodies, in which IAC IAC is one data byte, IAC SE ends the body, and IAC with
// anything else ends it too and is read as that command (the library is handed an
// IAC SE before it).
SubnegotiationGuard::Verdict SubnegotiationGuard::Take(std::uint8_t b) {
  switch (state_) {
    case State::kData:
      if (b == kIAC) state_ = State::kCommand;
      return Verdict::kPass;
    case State::kCommand:
      Command(b);
      return Verdict::kPass;
    case State::kOption:
      state_ = State::kData;
      return Verdict::kPass;
    case State::kSubnegotiationOption:
      state_ = State::kBody;
      body_ = 0;
      return b == kCompress2 ? Verdict::kInertOption : Verdict::kPass;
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
      // SE ends the body; any other byte ends it as the command it names, after the
      // IAC SE the library is handed first.
      if (b == kSE) {
        state_ = State::kData;
        return held ? Verdict::kPassAfterHeldIac : Verdict::kPass;
      }
      Command(b);
      return held ? Verdict::kCloseBodyAfterHeldIac : Verdict::kCloseBody;
    }
  }
  return Verdict::kPass;
}

}  // namespace platform::fossil
