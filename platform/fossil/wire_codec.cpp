// The wire codec: telnet, the client's Enter, IAC doubling and UTF-8 between the
// caller's wire and the door's CP437 bytes.
#include "platform/fossil/wire_codec.h"

#include <libtelnet.h>

namespace platform::fossil {

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kNUL = 0x00;

constexpr std::size_t kNawsLength = 4;  // width and height, two bytes each, high first

// What the door offers and accepts: it echoes and suppresses go-ahead; the caller
// may suppress go-ahead too and report its window's size. Every other option is
// refused (WONT/DONT).
const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

void WireCodec::Start(bool telnet, bool utf8, WireSink& sink) {
  Stop();
  sink_ = &sink;
  utf8_ = utf8;
  cr_seen_ = false;
  subnegotiation_guard_ = SubnegotiationGuard{};
  utf8_in_ = common::Utf8ToCp437{};
  window_columns_ = window_rows_ = window_reports_ = 0;
  if (!telnet) return;
  telnet_ = telnet_init(kTelnetOptions, OnTelnetEvent, 0, this);
  if (telnet_) {
    // Character mode for a plain telnet client: the door echoes, no go-aheads.
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    // The caller's window size, so pages and the line editor fit its screen.
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  }
}

void WireCodec::Stop() {
  if (telnet_) telnet_free(telnet_);
  telnet_ = nullptr;
}

std::size_t WireCodec::Encode(std::uint8_t byte, std::uint8_t out[kMaxEncoded]) const {
  std::uint8_t glyph[3];
  std::size_t glyph_length = 1;
  glyph[0] = byte;
  if (utf8_) glyph_length = common::Cp437ToUtf8(byte, glyph);
  std::size_t n = 0;
  for (std::size_t i = 0; i < glyph_length; ++i) {
    out[n++] = glyph[i];
    if (telnet_ && glyph[i] == kIAC) out[n++] = kIAC;  // a data byte FFh is sent doubled
  }
  return n;
}

void WireCodec::FeedWire(const std::uint8_t* data, std::size_t n) {
  if (telnet_) {
    subnegotiation_guard_.Pass(data, n, [this](const std::uint8_t* bytes, std::size_t count) {
      telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), count);
    });
  } else {
    TakeData(data, n);
  }
}

void WireCodec::TakeData(const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t b = data[i];
    if (FoldedIntoEnter(b)) continue;
    if (b == kLF) b = kCR;  // a lone LF is the Enter of netcat and its kind
    if (utf8_) {
      std::uint8_t chars[2];
      std::size_t k = utf8_in_.Feed(b, chars);
      for (std::size_t j = 0; j < k; ++j) sink_->ToDoor(chars[j]);
    } else {
      sink_->ToDoor(b);
    }
  }
}

bool WireCodec::FoldedIntoEnter(std::uint8_t b) {
  const bool after_cr = cr_seen_;
  cr_seen_ = b == kCR;
  // A raw line's NUL after a CR stays: it may begin a PC key (0 and a scan code).
  return after_cr && (b == kLF || (telnet_ && b == kNUL));
}

void WireCodec::TakeSubnegotiation(std::uint8_t option, const std::uint8_t* data, std::size_t n) {
  if (option != TELNET_TELOPT_NAWS || n != kNawsLength) return;  // anything else is dropped
  window_columns_ = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
  window_rows_ = static_cast<std::uint16_t>((data[2] << 8) | data[3]);
  ++window_reports_;
}

void WireCodec::OnTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  WireCodec* codec = static_cast<WireCodec*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      codec->TakeData(reinterpret_cast<const std::uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_SEND:
      codec->sink_->ToWire(reinterpret_cast<const std::uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_ERROR:
      codec->sink_->TelnetLost();
      break;
    case TELNET_EV_SUBNEGOTIATION:
      codec->TakeSubnegotiation(event->sub.telopt, reinterpret_cast<const std::uint8_t*>(event->sub.buffer),
                                event->sub.size);
      break;
    default:
      break;  // negotiations are answered by the option table; commands are dropped
  }
}

}  // namespace platform::fossil
