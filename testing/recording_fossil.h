// The caller behind interrupt 14h for the in-memory machine: a FOSSIL handler that
// records every call with its registers and answers as told. The caller's bytes
// come from input (or from a rig's own script of them); everything the door
// transmits lands in output and is counted in sent. Free of GoogleTest.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/interrupts.h"

namespace vorlask_testing {

// A rig's own script of the caller's bytes, read in place of the input queue.
class CallerInput {
 public:
  virtual ~CallerInput() = default;
  virtual bool Waiting() = 0;
  virtual std::uint8_t Take() = 0;
};

class RecordingFossil {
 public:
  struct Call {
    std::uint8_t function;  // AH
    platform::Registers regs;
  };

  // Installs itself as the interrupt 14h handler; the destructor puts the one before
  // it back.
  RecordingFossil();
  ~RecordingFossil();
  RecordingFossil(const RecordingFossil&) = delete;
  RecordingFossil& operator=(const RecordingFossil&) = delete;
  // Takes interrupt 14h again after a driver took it; the handler from before the
  // first stays the one the destructor puts back.
  void Reinstall();

  // The caller types these bytes.
  void Type(const std::string& bytes);
  // Calls of one function (AH value).
  int CountCalls(std::uint8_t function) const;
  void ClearCalls() { calls.clear(); }

  bool present = true;  // function 04h answers 1954h
  bool carrier = true;  // until DTR drops
  bool dtr_dropped = false;
  bool released = false;
  std::uint8_t rate_code = 0;
  std::deque<std::uint8_t> input;
  CallerInput* caller_input = nullptr;  // read in place of input where set
  std::string output;
  std::uint64_t sent = 0;  // bytes transmitted, kept in output or not
  std::vector<Call> calls;
  // The fuzz rigs and benchmarks, which run millions of calls, keep neither.
  bool record_calls = true;
  bool keep_output = true;
  // Sees every call before it is answered: a rig's check (a call that must not
  // come, a byte the caller must not get).
  std::function<void(const platform::Registers&)> watch;

 private:
  void Handle(platform::Registers& r);
  // Interrupt 14h as the vector calls it: straight into the handler, as the real
  // driver is, so a rig that sends every byte pays no std::function call for it.
  static void OnInterrupt(void* fossil, platform::Registers& r) { static_cast<RecordingFossil*>(fossil)->Handle(r); }
  bool CallerWaiting();
  std::uint8_t TakeCallerByte();
  platform::InterruptHandler previous_;
};

}  // namespace vorlask_testing
