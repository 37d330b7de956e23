// The door's calls into the FOSSIL driver behind interrupt 14h, on the port named
// by the session's ComPort. Callers test LocalMode themselves.
#pragma once

#include <cstdint>

#include "common/text.h"
#include "platform/fossil_functions.h"

namespace host {

// Function 04h, then 00h with the rate code: true when a driver answered 1954h.
bool FossilInit();
// Function 05h: releases the port.
void FossilDeinit();
// Function 08h: waits until all queued output has been sent.
void FossilFlushOutput();
// Function 01h once per byte of s.
void FossilWrite(const common::Text& s);
// Function 03h: carrier detect (modem status bit 7).
bool FossilCarrier();
// Function 03h: received data waiting (line status bit 0).
bool FossilInputReady();
// NUL first; function 02h only when the status shows data waiting.
void FossilReadChar(std::uint8_t& c);
// Function 06h with 0: lowers DTR.
void FossilDropDtr();
// A received byte into c when one waits (true); otherwise false and c untouched.
bool RemoteKey(std::uint8_t& c);

// What FossilRateCode gives for a rate the table does not list (no code has
// 8N1's low bits 00011 clear): FossilInit then skips function 00h and leaves the
// driver's rate as it is, as a locked port would keep it.
using platform::fossil_abi::kNoRateCode;

// The rate code byte function 00h gets for a rate, or kNoRateCode.
std::uint8_t FossilRateCode(std::uint16_t baud_rate);

}  // namespace host
