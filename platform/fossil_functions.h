// The FOSSIL interface behind interrupt 14h as the published standard numbers it:
// the function in AH, the port in DX, the bits of the status word, and the rate
// code byte of function 00h. Shared by the door's calls and the driver that
// answers them, so both read one copy of each number.
#pragma once

#include <cstddef>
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
// Block write, no wait: CX bytes from ES:DI, as many as the buffer takes now; AX
// the number taken.
constexpr std::uint8_t kFnTransmitBlock = 0x19;
// The driver's own extension, outside the standard's numbers: the caller's window
// as the line reported it, columns in AX, rows in BX (both 0 while not known), the
// number of reports so far in CX, and DX's bit kTelnetLine set for a telnet line
// (whose client reports its size unasked), which no port number has.
constexpr std::uint8_t kFnCallerWindow = 0x7E;
constexpr std::uint16_t kTelnetLine = 0x8000;

constexpr std::uint16_t kDriverSignature = 0x1954;  // function 04h's answer

// The status word of functions 00h, 01h and 03h: line status in AH, modem status in AL.
constexpr std::uint16_t kDataWaiting = 0x0100;      // line status bit 0: a received byte waits
constexpr std::uint16_t kTransmitRoom = 0x2000;     // line status bit 5: the buffer takes a byte
constexpr std::uint16_t kTransmitEmpty = 0x4000;    // line status bit 6: nothing queued
constexpr std::uint16_t kCarrierDetect = 0x0080;    // modem status bit 7
constexpr std::uint16_t kAlwaysSet = 0x0008;        // modem status bit 3, set by every driver
constexpr std::uint16_t kReceiveTimedOut = 0x8000;  // function 02h's answer without a byte

// The rate code byte of function 00h: bits 7-5 the rate field, bits 4-3 parity, bit 2
// the stop bits, bits 1-0 the word length. The door sends only 8N1 codes.
constexpr std::uint8_t kRateFieldShift = 5;
constexpr std::uint8_t kEightNoneOne = 0x03;  // 8 data bits, no parity, 1 stop bit
// What no rate code is: every 8N1 code has its low bits 00011 set.
constexpr std::uint8_t kNoRateCode = 0x00;
// The rate each value of the rate field stands for.
constexpr std::uint32_t kRateOfField[] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// The rate a code byte's rate field stands for.
constexpr std::uint32_t RateOfCode(std::uint8_t code) { return kRateOfField[code >> kRateFieldShift]; }

// The 8N1 code byte whose rate field stands for rate, or kNoRateCode.
constexpr std::uint8_t RateCodeOf(std::uint32_t rate) {
  for (std::size_t field = 0; field < sizeof kRateOfField / sizeof kRateOfField[0]; ++field) {
    if (kRateOfField[field] == rate) return static_cast<std::uint8_t>(field << kRateFieldShift | kEightNoneOne);
  }
  return kNoRateCode;
}

static_assert(RateCodeOf(300) == 0x43 && RateCodeOf(1200) == 0x83 && RateCodeOf(9600) == 0xE3 &&
              RateCodeOf(19200) == 0x03 && RateCodeOf(38400) == 0x23 && RateCodeOf(57600) == kNoRateCode);
static_assert(RateOfCode(0x43) == 300 && RateOfCode(0xE3) == 9600 && RateOfCode(0x23) == 38400);

// The hand-over of a caller's channel, beyond the standard's functions: a
// descriptor the BBS names in its drop file (DOOR32.SYS) becomes a port's channel.
// What the BBS says the descriptor is:
enum class HandedOverLine {
  kSerial,  // a serial line: bytes pass as sent, the carrier is its DCD
  kTelnet,  // the caller's telnet connection
};

// What became of it:
enum class HandOverResult {
  kTaken,        // the port's channel is the descriptor now
  kSettingWins,  // the port map names the port; the descriptor is not used
  kNotOpen,      // the descriptor is not open (or negative): the port stays as it was
  kNoChannel,    // the descriptor is open but no channel (a regular file, a folder):
                 // the port stays as it was and nothing touches the file
};

}  // namespace platform::fossil_abi
