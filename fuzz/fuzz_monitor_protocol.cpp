// Fuzzes the monitor socket's decoder with arbitrary bytes: the same messages however
// the bytes are cut (whole, at cuts the input chooses, byte by byte), no payload over
// its type's cap, and every decoded message, info and screen payloads included,
// encoded again decoding to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/monitor/monitor_protocol.h"

namespace {

using namespace platform::monitor;
using Messages = std::vector<std::pair<std::uint8_t, std::string>>;

// Decodes bytes fed in pieces whose sizes come from step (0: byte by byte).
Messages Decode(const std::uint8_t* data, std::size_t size, std::size_t step, std::uint32_t seed) {
  Decoder decoder;
  Messages out;
  std::size_t at = 0;
  while (at < size) {
    std::size_t piece = step == 0 ? 1 : step;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      piece = 1 + (seed >> 16) % 300;
    }
    const std::size_t end = std::min(size, at + piece);
    while (at < end) {
      const std::size_t used = decoder.Feed(data + at, end - at);
      if (used == 0 && !decoder.Ready()) std::abort();  // it must take a byte or finish a message
      at += used;
      if (decoder.Ready()) {
        const auto type = static_cast<std::uint8_t>(decoder.Type());
        if (decoder.Payload().size() > PayloadCap(type)) std::abort();
        out.emplace_back(type, std::string(decoder.Payload()));
        decoder.Take();
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Messages whole = Decode(data, size, size == 0 ? 1 : size, 0);
  if (Decode(data, size, 0, 0) != whole) std::abort();
  const std::uint32_t seed =
      size >= 4 ? (data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24) | 1u : 1u;
  if (Decode(data, size, 1, seed) != whole) std::abort();

  std::string again;
  for (const auto& [type, payload] : whole) AppendMessage(again, static_cast<MessageType>(type), payload);
  if (Decode(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), again.size() + 1, 0) != whole) {
    std::abort();
  }
  for (const auto& [type, payload] : whole) {
    std::string encoded;
    if (type == static_cast<std::uint8_t>(MessageType::kInfo)) {
      NodeInfo info;
      if (!ParseInfo(payload, info)) continue;
      if (info.caller.size() > kNameBytes) std::abort();
      AppendInfo(encoded, info);
      NodeInfo back;
      if (!ParseInfo(std::string_view(encoded).substr(kHeaderBytes), back)) std::abort();
      if (back.node != info.node || back.caller != info.caller || back.minutes_left != info.minutes_left ||
          back.idle_seconds != info.idle_seconds || back.role != info.role) {
        std::abort();
      }
    } else if (type == static_cast<std::uint8_t>(MessageType::kScreen)) {
      ScreenImage screen;
      if (!ParseScreen(payload, screen)) continue;  // a screen of another length is ignored by its reader
      AppendScreen(encoded, screen);
      if (std::string_view(encoded).substr(kHeaderBytes) != payload) std::abort();
    }
  }
  return 0;
}
