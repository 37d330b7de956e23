// Register-level software interrupts: the host services and the cursor shape are
// specified that way, so the platform offers a small register set and a call
// dispatched to the handler installed for the vector (replaceable in tests).
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
};

using InterruptHandler = std::function<void(Registers&)>;
// A handler called directly, with the object it serves: what a driver installs for
// a vector raised once per byte, where a std::function's call costs more than the
// work it reaches.
using DirectHandler = void (*)(void* context, Registers&);

// One vector: a direct handler when installed, otherwise the function one.
struct InterruptVector {
  DirectHandler direct = nullptr;
  void* context = nullptr;
  InterruptHandler handler;
};

constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kFossilInterrupt = 0x14;
constexpr std::uint8_t kSystemInterrupt = 0x15;
constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::uint8_t kMultiplexInterrupt = 0x2F;

// Raises interrupt vector with regs; an uninstalled vector leaves regs unchanged.
void Interrupt(std::uint8_t vector, Registers& regs);
// Installs handler for vector and returns the previous one (a direct one wrapped).
InterruptHandler SetInterruptHandler(std::uint8_t vector, InterruptHandler handler);
// Installs a direct handler for vector, called with context, and returns the previous
// one (a direct one wrapped).
InterruptHandler SetDirectInterruptHandler(std::uint8_t vector, DirectHandler handler, void* context);

}  // namespace platform
