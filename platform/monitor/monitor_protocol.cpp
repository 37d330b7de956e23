#include "platform/monitor/monitor_protocol.h"

#include <algorithm>
#include <cstring>

namespace platform::monitor {

namespace {

void AppendU16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// The caller must have checked that at + 1 is inside s. Going through uint8_t stops a signed char
// of 0x80 or more from smearing ones over the high byte.
std::uint16_t U16At(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

}  // namespace

std::size_t PayloadCap(std::uint8_t type) {
  switch (static_cast<MessageType>(type)) {
    case MessageType::kInfo:
      return kInfoFixedBytes + kNameBytes;
    case MessageType::kScreen:
      return kScreenPayload;
    case MessageType::kEnd:
      return kEndPayload;
    case MessageType::kKeys:
      return kKeysPayload;
    case MessageType::kProof:
      return kProofPayload;
    case MessageType::kBell:
    case MessageType::kAttach:
    case MessageType::kTakeOver:
    case MessageType::kInfoRequest:
      return 0;
  }
  return 0;
}

void AppendMessage(std::string& out, MessageType type, std::string_view payload) {
  payload = payload.substr(0, PayloadCap(static_cast<std::uint8_t>(type)));
  out += static_cast<char>(type);
  AppendU16(out, static_cast<std::uint16_t>(payload.size()));
  out.append(payload);
}

// Node, minutes left, idle seconds, role, then the name (cut at kNameBytes).
void AppendInfo(std::string& out, const NodeInfo& info) {
  std::string p;
  p += static_cast<char>(info.node);
  AppendU16(p, static_cast<std::uint16_t>(info.minutes_left));
  // The 32 bits travel low half first: 70000 (0x11170) goes as 0x1170, then 1.
  AppendU16(p, static_cast<std::uint16_t>(info.idle_seconds & 0xFFFF));
  AppendU16(p, static_cast<std::uint16_t>(info.idle_seconds >> 16));
  p += static_cast<char>(info.role);
  p.append(std::string_view(info.caller).substr(0, kNameBytes));
  AppendMessage(out, MessageType::kInfo, p);
}

// Writes its own header, so the bytes appended below must add up to kScreenPayload (4000 + 1 + 1 +
// 2) or the reader loses its place in the stream.
void AppendScreen(std::string& out, const ScreenImage& screen) {
  out += static_cast<char>(MessageType::kScreen);
  AppendU16(out, static_cast<std::uint16_t>(kScreenPayload));
  out.append(reinterpret_cast<const char*>(screen.video.data()), screen.video.size());
  out += static_cast<char>(screen.cursor_column);
  out += static_cast<char>(screen.cursor_row);
  AppendU16(out, screen.cursor_shape);
}

// Both checks come before the first write, so a refused payload leaves info as it was.
bool ParseInfo(std::string_view payload, NodeInfo& info) {
  if (payload.size() < kInfoFixedBytes) return false;
  const auto role = static_cast<std::uint8_t>(payload[7]);
  if (role > static_cast<std::uint8_t>(Role::kTypist)) return false;
  info.node = static_cast<std::uint8_t>(payload[0]);
  info.minutes_left = static_cast<std::int16_t>(U16At(payload, 1));
  info.idle_seconds = U16At(payload, 3) | static_cast<std::uint32_t>(U16At(payload, 5)) << 16;
  info.role = static_cast<Role>(role);
  info.caller.assign(payload.substr(kInfoFixedBytes));
  return true;
}

bool ParseScreen(std::string_view payload, ScreenImage& screen) {
  if (payload.size() != kScreenPayload) return false;
  std::memcpy(screen.video.data(), payload.data(), kVideoBytes);
  screen.cursor_column = static_cast<std::uint8_t>(payload[kVideoBytes]);
  screen.cursor_row = static_cast<std::uint8_t>(payload[kVideoBytes + 1]);
  screen.cursor_shape = U16At(payload, kVideoBytes + 2);
  return true;
}

std::size_t Decoder::Feed(const std::uint8_t* bytes, std::size_t count) {
  std::size_t used = 0;
  while (used < count && !ready_) {
    if (skipping_ > 0) {
      const std::size_t n = std::min(skipping_, count - used);
      skipping_ -= n;
      used += n;
      continue;
    }
    if (!in_payload_) {
      header_[have_++] = bytes[used++];
      if (have_ < kHeaderBytes) continue;
      type_ = header_[0];
      length_ = static_cast<std::size_t>(header_[1] | header_[2] << 8);
      // From here have_ counts payload bytes.
      have_ = 0;
      if (length_ > PayloadCap(type_)) {  // too long for its type: dropped whole
        skipping_ = length_;
        continue;
      }
      in_payload_ = length_ > 0;
      ready_ = length_ == 0;
      continue;
    }
    // A 512-byte read that starts a screen message gives 3 bytes to the header and 509 here,
    // leaving 3495 for later calls. The cap check above keeps the copy inside payload_.
    const std::size_t n = std::min(length_ - have_, count - used);
    std::memcpy(payload_.data() + have_, bytes + used, n);
    have_ += n;
    used += n;
    if (have_ == length_) {
      in_payload_ = false;
      ready_ = true;
    }
  }
  return used;
}

}  // namespace platform::monitor
