// The monitor socket's messages, with no descriptor: each is a type byte, a 16-bit
// little-endian length and that many payload bytes. The encoders build them; the
// decoder takes bytes in any cuts and hands back whole messages, a message longer
// than its type allows being skipped whole (never buffered past its cap).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::monitor {

enum class MessageType : std::uint8_t {
  // Node to monitor.
  kInfo = 1,    // the node, caller, minutes left, idle seconds and the reader's role
  kScreen = 2,  // the 4000 video bytes, the cursor's column and row, its shape
  kBell = 3,    // the local bell rang
  kEnd = 4,     // the node ends, or refuses the reader: the line that says why
  // Monitor to node.
  kAttach = 16,       // the reader watches from now on (frames, and keys when typist)
  kKeys = 17,         // PC keys as the BIOS gives them: a byte, or 0 and a scan code
  kTakeOver = 18,     // the reader becomes the typist
  kInfoRequest = 19,  // answer with kInfo and nothing else
  kProof = 20,        // the socket's key, before any other message
};

// What a reader of the node may do.
enum class Role : std::uint8_t { kNone = 0, kWatcher = 1, kTypist = 2 };

inline constexpr std::size_t kHeaderBytes = 3;
inline constexpr std::size_t kVideoBytes = 4000;
inline constexpr std::size_t kScreenPayload = kVideoBytes + 4;  // + column, row, shape
inline constexpr std::size_t kNameBytes = 64;                   // a caller's name is cut here
inline constexpr std::size_t kInfoFixedBytes = 8;               // node, minutes, idle, role
inline constexpr std::size_t kKeysPayload = 64;
inline constexpr std::size_t kEndPayload = 160;
inline constexpr std::size_t kProofPayload = 64;  // the key's text
// The longest payload any type allows: the decoder's buffer.
inline constexpr std::size_t kMaxPayload = kScreenPayload;

// The longest payload the type allows; 0 for a type with none or an unknown type.
std::size_t PayloadCap(std::uint8_t type);

struct NodeInfo {
  std::uint8_t node = 0;
  std::string caller;  // at most kNameBytes
  std::int16_t minutes_left = 0;
  std::uint32_t idle_seconds = 0;
  Role role = Role::kNone;
};

struct ScreenImage {
  std::array<std::uint8_t, kVideoBytes> video{};
  std::uint8_t cursor_column = 1;  // screen column and row from 1
  std::uint8_t cursor_row = 1;
  std::uint16_t cursor_shape = 0x0607;
};

// Appends one message to out (a payload past the type's cap is cut at the cap).
void AppendMessage(std::string& out, MessageType type, std::string_view payload = {});
void AppendInfo(std::string& out, const NodeInfo& info);
void AppendScreen(std::string& out, const ScreenImage& screen);

// Reads payloads back; false when the payload does not have the type's shape.
bool ParseInfo(std::string_view payload, NodeInfo& info);
bool ParseScreen(std::string_view payload, ScreenImage& screen);

class Decoder {
 public:
  // Takes bytes from the stream; returns how many were used (stops after a message is
  // complete, so the caller takes it with Take before feeding the rest).
  std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
  // A whole message is ready.
  bool Ready() const { return ready_; }
  // The ready message; the payload view lasts until the next Feed.
  MessageType Type() const { return static_cast<MessageType>(type_); }
  std::string_view Payload() const { return {reinterpret_cast<const char*>(payload_.data()), length_}; }
  // Lets the decoder go on to the next message.
  void Take() {
    ready_ = false;
    have_ = 0;
  }

 private:
  std::array<std::uint8_t, kHeaderBytes> header_{};
  std::array<std::uint8_t, kMaxPayload> payload_{};
  std::size_t have_ = 0;      // header bytes, then payload bytes, of the current message
  std::size_t length_ = 0;    // the payload length the header gave
  std::size_t skipping_ = 0;  // bytes of an over-long message still to drop
  std::uint8_t type_ = 0;
  bool in_payload_ = false;
  bool ready_ = false;
};

}  // namespace platform::monitor
