// The door's nine calls into the FOSSIL driver: each raises interrupt 14h with the
// function number in AH and the session's port in DX, and reads back only the
// results it names.
#include "host/fossil.h"

#include "door/session/door_session.h"
#include "platform/fossil_functions.h"
#include "platform/interrupts.h"

namespace host {

namespace {

using namespace platform::fossil_abi;

constexpr std::uint16_t kNoControlCFlag = 0x0000;  // BX of function 04h
constexpr std::uint8_t kDtrLow = 0x00;
constexpr std::uint16_t kRateSentAs1200 = 57601;  // and every rate above it
constexpr std::uint16_t kRateSentAs300 = 57600;

// Raises interrupt 14h for the session's port and hands back the registers.
platform::Registers CallFossil(std::uint8_t function, std::uint8_t al = 0, std::uint16_t bx = 0) {
  platform::Registers r;
  r.set_ah(function);
  r.set_al(al);
  r.bx = bx;
  r.dx = door::session.ComPort;
  platform::Interrupt(platform::kFossilInterrupt, r);
  return r;
}

// Function 03h: the status word, line status high, modem status low.
std::uint16_t FossilStatus() { return CallFossil(kFnStatus).ax; }

}  // namespace

std::uint8_t FossilRateCode(std::uint16_t baud_rate) {
  // Two rows of the door's table send another rate's code: 57601 and above the
  // 1200 code, 57600 the 300 code. Every other listed rate has its own field.
  if (baud_rate >= kRateSentAs1200) return RateCodeOf(1200);
  if (baud_rate == kRateSentAs300) return RateCodeOf(300);
  return RateCodeOf(baud_rate);
}

bool FossilInit() {
  if (CallFossil(kFnInit, 0, kNoControlCFlag).ax != kDriverSignature) return false;
  // A rate the table does not list leaves the driver's rate as it is.
  std::uint8_t code = FossilRateCode(door::session.BaudRate);
  if (code != kNoRateCode) CallFossil(kFnSetRate, code);
  return true;
}

void FossilDeinit() { CallFossil(kFnDeinit); }

void FossilFlushOutput() { CallFossil(kFnFlushOutput); }

void FossilWrite(const common::Text& s) {
  for (std::size_t i = 0; i < s.Length(); ++i) CallFossil(kFnTransmit, s[i]);
}

bool FossilCarrier() { return (FossilStatus() & kCarrierDetect) != 0; }

bool FossilInputReady() { return (FossilStatus() & kDataWaiting) != 0; }

void FossilReadChar(std::uint8_t& c) {
  c = 0;
  if (FossilStatus() & kDataWaiting) c = CallFossil(kFnReceive).al();
}

void FossilDropDtr() { CallFossil(kFnDtr, kDtrLow); }

bool RemoteKey(std::uint8_t& c) {
  if (!FossilInputReady()) return false;
  FossilReadChar(c);
  return true;
}

}  // namespace host
