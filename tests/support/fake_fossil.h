// A FOSSIL driver for tests behind interrupt 14h: records every call with its
// registers and answers as told. The caller's bytes go into input; everything the
// door transmits lands in output.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/interrupts.h"

namespace testing_support {

class FakeFossil {
 public:
  struct Call {
    std::uint8_t function;  // AH
    platform::Registers regs;
  };

  // Installs itself as the interrupt 14h handler; the destructor takes it away.
  FakeFossil();
  ~FakeFossil();
  FakeFossil(const FakeFossil&) = delete;
  FakeFossil& operator=(const FakeFossil&) = delete;

  // The caller types these bytes.
  void Type(const std::string& bytes) {
    for (char c : bytes) input.push_back(static_cast<std::uint8_t>(c));
  }
  // Calls of one function (AH value).
  int CountCalls(std::uint8_t function) const;
  void ClearCalls() { calls.clear(); }

  bool present = true;  // function 04h answers 1954h
  bool carrier = true;
  bool dtr_dropped = false;
  bool released = false;
  std::uint8_t rate_code = 0;
  std::deque<std::uint8_t> input;
  std::string output;
  std::vector<Call> calls;

 private:
  void Handle(platform::Registers& r);
  platform::InterruptHandler previous_;
};

}  // namespace testing_support
