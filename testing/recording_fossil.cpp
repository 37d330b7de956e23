#include "testing/recording_fossil.h"

#include <algorithm>

#include "platform/far_buffers.h"

namespace vorlask_testing {

namespace {

constexpr std::uint16_t kDriverSignature = 0x1954;  // 04h's answer from a driver
constexpr std::uint16_t kTransmitted = 0x6000;      // the transmit buffer has room and is empty
constexpr std::uint16_t kReceiveTimedOut = 0x8000;  // 02h with nothing to take
constexpr std::uint8_t kLineReady = 0x60;           // AH: the transmit side is ready
constexpr std::uint8_t kDataWaiting = 0x01;         // AH
constexpr std::uint8_t kAlwaysSet = 0x08;           // AL
constexpr std::uint8_t kCarrierBit = 0x80;          // AL

}  // namespace

RecordingFossil::RecordingFossil() {
  previous_ = platform::SetDirectInterruptHandler(platform::kFossilInterrupt, &RecordingFossil::OnInterrupt, this);
}

void RecordingFossil::Reinstall() {
  platform::SetDirectInterruptHandler(platform::kFossilInterrupt, &RecordingFossil::OnInterrupt, this);
}

RecordingFossil::~RecordingFossil() { platform::SetInterruptHandler(platform::kFossilInterrupt, previous_); }

void RecordingFossil::Type(const std::string& bytes) {
  for (char c : bytes) input.push_back(static_cast<std::uint8_t>(c));
}

int RecordingFossil::CountCalls(std::uint8_t function) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.function == function; }));
}

bool RecordingFossil::CallerWaiting() { return caller_input != nullptr ? caller_input->Waiting() : !input.empty(); }

std::uint8_t RecordingFossil::TakeCallerByte() {
  if (caller_input != nullptr) return caller_input->Take();
  const std::uint8_t byte = input.front();
  input.pop_front();
  return byte;
}

void RecordingFossil::Handle(platform::Registers& r) {
  if (watch) watch(r);
  if (record_calls) calls.push_back({r.ah(), r});
  switch (r.ah()) {
    case 0x00:  // set rate
      rate_code = r.al();
      r.ax = static_cast<std::uint16_t>(kTransmitted | (carrier ? kCarrierBit : 0));
      break;
    case 0x01:  // transmit with wait
      ++sent;
      if (keep_output) output.push_back(static_cast<char>(r.al()));
      r.ax = kTransmitted;
      break;
    case 0x19:  // block write: CX bytes from ES:DI, all taken
      if (const std::uint8_t* data = platform::FarBytes(r.es, r.di, r.cx)) {
        sent += r.cx;
        if (keep_output) output.append(reinterpret_cast<const char*>(data), r.cx);
        r.ax = r.cx;
      } else {
        r.ax = 0;
      }
      break;
    case 0x02:  // receive with wait
      r.ax = CallerWaiting() ? TakeCallerByte() : kReceiveTimedOut;
      break;
    case 0x03:  // status
      r.ax = static_cast<std::uint16_t>(((kLineReady | (CallerWaiting() ? kDataWaiting : 0)) << 8) | kAlwaysSet |
                                        (carrier ? kCarrierBit : 0));
      break;
    case 0x04:  // initialise
      released = false;
      r.ax = present ? kDriverSignature : 0;
      break;
    case 0x05:  // deinitialise
      released = true;
      break;
    case 0x06:  // DTR
      if (r.al() == 0) {
        dtr_dropped = true;
        carrier = false;
      }
      break;
    default:  // flush (08h) and the rest: nothing to do
      break;
  }
}

}  // namespace vorlask_testing
