// The door's calls into the FOSSIL driver behind interrupt 14h, on the port the
// door kit names in each call (the session's ComPort). Callers test LocalMode
// themselves.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "platform/fossil_functions.h"

namespace host {

// A FOSSIL port number as DX carries it: 0 for COM1.
using FossilPort = std::uint16_t;

// Function 04h, then 00h with the rate code of baud_rate: true when a driver
// answered 1954h.
bool FossilInit(FossilPort port, std::uint16_t baud_rate);
// Function 05h: releases the port.
void FossilDeinit(FossilPort port);
// Function 08h: waits until all queued output has been sent.
void FossilFlushOutput(FossilPort port);
// Function 01h once per byte of s.
void FossilWrite(FossilPort port, const common::Text& s);
// The bytes of s in order, as many at a time as function 19h (block write) takes,
// and a byte it does not take through 01h, which waits for room; a driver without
// 19h (it leaves AX as it was, more than any run) gets every byte through 01h. The
// caller sees what FossilWrite sends; only the number of calls differs.
void FossilWriteRun(FossilPort port, std::string_view s);
// Function 03h: carrier detect (modem status bit 7).
bool FossilCarrier(FossilPort port);
// Function 03h: received data waiting (line status bit 0).
bool FossilInputReady(FossilPort port);
// Function 03h: nothing of the output is still queued (line status bit 6).
bool FossilOutputSent(FossilPort port);
// NUL first; function 02h only when the status shows data waiting.
void FossilReadChar(FossilPort port, std::uint8_t& c);
// Function 06h with 0: lowers DTR.
void FossilDropDtr(FossilPort port);
// A received byte into c when one waits (true); otherwise false and c untouched.
bool RemoteKey(FossilPort port, std::uint8_t& c);
// The caller's window as the driver knows it: columns and rows (0 while not known),
// the number of size reports so far, and whether the line speaks telnet (whose
// client reports its size of its own accord).
struct CallerWindow {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint16_t reports = 0;
  bool telnet = false;
};
CallerWindow FossilCallerWindow(FossilPort port);

// What FossilRateCode gives for a rate the table does not list (no code has
// 8N1's low bits 00011 clear): FossilInit then skips function 00h and leaves the
// driver's rate as it is, as a locked port would keep it.
using platform::fossil_abi::kNoRateCode;

// The rate code byte function 00h gets for a rate, or kNoRateCode.
std::uint8_t FossilRateCode(std::uint16_t baud_rate);

}  // namespace host
