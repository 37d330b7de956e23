// The caller's inherited handle handed to the FOSSIL driver as a port's channel.
#include "host/caller_handle.h"

#include "platform/fossil/handed_over_channel.h"

namespace host {

namespace {

// The driver's name for what the BBS says the handle is.
platform::fossil::HandedOverLine DriverLine(HandleLine line) {
  return line == HandleLine::kTelnet ? platform::fossil::HandedOverLine::kTelnet
                                     : platform::fossil::HandedOverLine::kSerial;
}

// The driver's answer in the door kit's words.
HandleResult ResultOf(platform::fossil::HandOverResult result) {
  switch (result) {
    case platform::fossil::HandOverResult::kTaken:
      return HandleResult::kTaken;
    case platform::fossil::HandOverResult::kSettingWins:
      return HandleResult::kSettingWins;
    case platform::fossil::HandOverResult::kNotOpen:
      return HandleResult::kNotOpen;
    case platform::fossil::HandOverResult::kNoChannel:
      break;
  }
  return HandleResult::kNoChannel;
}

}  // namespace

// The driver's hand-over, in and out of the door kit's words.
HandleResult HandOverCallerHandle(std::uint16_t port, int handle, HandleLine line) {
  return ResultOf(platform::fossil::HandOverChannel(port, handle, DriverLine(line)));
}

}  // namespace host
