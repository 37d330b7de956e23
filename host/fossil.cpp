// Placeholder: no FOSSIL driver answers yet.
#include "host/fossil.h"

namespace host {
bool FossilInit() { return false; }
void FossilDeinit() {}
void FossilFlushOutput() {}
void FossilWrite(const common::Text&) {}
bool FossilCarrier() { return true; }
bool FossilInputReady() { return false; }
void FossilReadChar(std::uint8_t& c) { c = 0; }
void FossilDropDtr() {}
bool RemoteKey(std::uint8_t&) { return false; }
std::uint8_t FossilRateCode(std::uint16_t) { return 0x83; }
}  // namespace host
