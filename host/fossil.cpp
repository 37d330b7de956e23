// The door's nine calls into the FOSSIL driver: each raises interrupt 14h with the
// function number in AH and the port it is given in DX, and reads back only the
// results it names.
#include "host/fossil.h"

#include "platform/far_buffers.h"
#include "platform/fossil_functions.h"
#include "platform/interrupts.h"

namespace host {

namespace {

using namespace platform::fossil_abi;

constexpr std::uint16_t kNoControlCFlag = 0x0000;  // BX of function 04h
constexpr std::uint8_t kDtrLow = 0x00;
constexpr std::uint16_t kRateSentAs1200 = 57601;  // and every rate above it
constexpr std::uint16_t kRateSentAs300 = 57600;

// Raises interrupt 14h for port and hands back the registers.
platform::Registers CallFossil(FossilPort port, std::uint8_t function, std::uint8_t al = 0, std::uint16_t bx = 0) {
  platform::Registers r;
  r.set_ah(function);
  r.set_al(al);
  r.bx = bx;
  r.dx = port;
  platform::Interrupt(platform::kFossilInterrupt, r);
  return r;
}

// A block write asks for fewer bytes than AX holds when a driver leaves it as it
// was (19h in AH), so that answer always reads as more than was asked.
constexpr std::size_t kMostBlockBytes = (std::size_t{kFnTransmitBlock} << 8) - 1;

// Function 19h for the first bytes of s: the number the driver took, or more than
// asked when it does not know the function.
std::size_t FossilWriteBlock(FossilPort port, std::string_view s) {
  const std::size_t n = s.size() < kMostBlockBytes ? s.size() : kMostBlockBytes;
  const platform::LentBuffer buffer(s.data(), n);
  platform::Registers r;
  r.set_ah(kFnTransmitBlock);
  r.cx = static_cast<std::uint16_t>(n);
  r.es = buffer.Segment();
  r.di = 0;
  r.dx = port;
  platform::Interrupt(platform::kFossilInterrupt, r);
  return r.ax;
}

// Function 03h: the status word, line status high, modem status low.
std::uint16_t FossilStatus(FossilPort port) { return CallFossil(port, kFnStatus).ax; }

}  // namespace

std::uint8_t FossilRateCode(std::uint16_t baud_rate) {
  // Two rows of the door's table send another rate's code: 57601 and above the
  // 1200 code, 57600 the 300 code. Every other listed rate has its own field.
  if (baud_rate >= kRateSentAs1200) return RateCodeOf(1200);
  if (baud_rate == kRateSentAs300) return RateCodeOf(300);
  return RateCodeOf(baud_rate);
}

bool FossilInit(FossilPort port, std::uint16_t baud_rate) {
  if (CallFossil(port, kFnInit, 0, kNoControlCFlag).ax != kDriverSignature) return false;
  // A rate the table does not list leaves the driver's rate as it is.
  std::uint8_t code = FossilRateCode(baud_rate);
  if (code != kNoRateCode) CallFossil(port, kFnSetRate, code);
  return true;
}

void FossilDeinit(FossilPort port) { CallFossil(port, kFnDeinit); }

void FossilFlushOutput(FossilPort port) { CallFossil(port, kFnFlushOutput); }

void FossilWrite(FossilPort port, const common::Text& s) {
  for (std::size_t i = 0; i < s.Length(); ++i) CallFossil(port, kFnTransmit, s[i]);
}

void FossilWriteRun(FossilPort port, std::string_view s) {
  while (!s.empty()) {
    std::size_t taken = FossilWriteBlock(port, s);
    if (taken > s.size()) {
      // No block write: the whole run byte by byte.
      for (const char c : s) CallFossil(port, kFnTransmit, static_cast<std::uint8_t>(c));
      return;
    }
    if (taken == 0) {
      // A full buffer: one byte with wait, then the block write again.
      CallFossil(port, kFnTransmit, static_cast<std::uint8_t>(s.front()));
      taken = 1;
    }
    s.remove_prefix(taken);
  }
}

// The driver's window-size call; a driver without it leaves CX at 0 (no report) and
// DX at the port number, which never has the telnet bit.
CallerWindow FossilCallerWindow(FossilPort port) {
  const platform::Registers r = CallFossil(port, kFnCallerWindow);
  return CallerWindow{r.ax, r.bx, r.cx, (r.dx & kTelnetLine) != 0};
}

bool FossilCarrier(FossilPort port) { return (FossilStatus(port) & kCarrierDetect) != 0; }

bool FossilInputReady(FossilPort port) { return (FossilStatus(port) & kDataWaiting) != 0; }

bool FossilOutputSent(FossilPort port) { return (FossilStatus(port) & kTransmitEmpty) != 0; }

void FossilReadChar(FossilPort port, std::uint8_t& c) {
  c = 0;
  if (FossilStatus(port) & kDataWaiting) c = CallFossil(port, kFnReceive).al();
}

void FossilDropDtr(FossilPort port) { CallFossil(port, kFnDtr, kDtrLow); }

bool RemoteKey(FossilPort port, std::uint8_t& c) {
  if (!FossilInputReady(port)) return false;
  FossilReadChar(port, c);
  return true;
}

}  // namespace host
