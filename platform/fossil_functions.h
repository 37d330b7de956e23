// The FOSSIL interface behind interrupt 14h as the published standard numbers it:
// the function in AH, the port in DX, and the bits of the status word. Shared by
// the door's calls and the driver that answers them.
#pragma once

#include <cstdint>

namespace platform::fossil_abi {

constexpr std::uint8_t kFnSetRate = 0x00;
constexpr std::uint8_t kFnTransmit = 0x01;
constexpr std::uint8_t kFnReceive = 0x02;
constexpr std::uint8_t kFnStatus = 0x03;
constexpr std::uint8_t kFnInit = 0x04;
constexpr std::uint8_t kFnDeinit = 0x05;
constexpr std::uint8_t kFnDtr = 0x06;
constexpr std::uint8_t kFnFlushOutput = 0x08;

constexpr std::uint16_t kDriverSignature = 0x1954;  // function 04h's answer
constexpr std::uint16_t kDataWaiting = 0x0100;      // line status (AH) bit 0
constexpr std::uint16_t kCarrierDetect = 0x0080;    // modem status (AL) bit 7

}  // namespace platform::fossil_abi
