// Hostile input for the door: random bytes, endless escape sequences and floods of
// telnet commands, each from a fixed seed so a failure can be replayed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace e2e {

enum class FloodKind {
  kRandom,          // uniformly random bytes
  kEndlessEscapes,  // an escape sequence that never ends, then a storm of unfinished ones
  kTelnetCommands,  // telnet commands and negotiations of every kind, then an endless subnegotiation
};

inline constexpr std::uint32_t kFloodSeed = 20261222;

// size bytes of the kind. No byte of excluded reaches the door as data (ESC would end
// a chat, N or a blank a paged display): random bytes have them replaced by "x", the
// other kinds leave out an excluded ESC.
inline std::string HostileBytes(FloodKind kind, std::size_t size, std::string_view excluded = {}) {
  const bool without_escapes = excluded.find('\x1b') != std::string_view::npos;
  constexpr char kEsc = '\x1b';
  constexpr unsigned char kIac = 0xFF, kSb = 250, kSe = 240, kCompress2 = 86;
  std::mt19937 random(kFloodSeed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s;
  s.reserve(size + 16);
  switch (kind) {
    case FloodKind::kRandom:
      while (s.size() < size) {
        const char c = static_cast<char>(byte(random));
        s += excluded.find(c) != std::string_view::npos ? 'x' : c;
      }
      break;
    case FloodKind::kEndlessEscapes: {
      const std::string lead = without_escapes ? "" : std::string(1, kEsc);
      s += lead + "[";
      while (s.size() < size / 2) s += "1234567890;";
      const std::string unfinished[] = {lead + "[", lead + "]0;title", lead + "P", lead + "[?", lead + "(", lead};
      while (s.size() < size) s += unfinished[random() % 6] + std::to_string(random() % 100000);
      break;
    }
    case FloodKind::kTelnetCommands: {
      const unsigned char negotiations[] = {251, 252, 253, 254};  // WILL WONT DO DONT
      const unsigned char commands[] = {241, 243, 244, 245, 246, 247, 248, 249};  // NOP BRK IP AO AYT EC EL GA
      while (s.size() < size * 3 / 4) {
        s += static_cast<char>(kIac);
        switch (random() % 5) {
          case 0:
          case 1:
            s += static_cast<char>(negotiations[random() % 4]);
            s += static_cast<char>(byte(random));
            break;
          case 2:
            s += static_cast<char>(commands[random() % 8]);
            break;
          case 3:
            s += static_cast<char>(kIac);  // a data byte FFh
            break;
          case 4: {
            // Option 86 would start the caller's compressed stream (see kCompressionStart).
            int option = byte(random);
            if (option == kCompress2) option = 0;
            s += static_cast<char>(kSb);
            s += static_cast<char>(option);
            for (int i = 0; i < 8; ++i) s += static_cast<char>('a' + random() % 26);
            s += static_cast<char>(kIac);
            s += static_cast<char>(kSe);
            break;
          }
        }
      }
      s += static_cast<char>(kIac);
      s += static_cast<char>(kSb);
      s += '\x18';  // terminal type, never finished until the very end
      while (s.size() < size) s += 'x';
      s += static_cast<char>(kIac);
      s += static_cast<char>(kSe);
      break;
    }
  }
  return s;
}

}  // namespace e2e
