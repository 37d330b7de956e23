// Fuzzes ShellWrite, the shell's tilde markup, with arbitrary texts on the real
// 80 x 25 model, in a local and a remote session, with ANSI on or off, behind a
// caller that records every byte. The screen model stays in its 4000 bytes, the
// cursor in the window, the status row untouched, the background as it was; a
// local session sends nothing, and without codes the caller gets the text itself.
// (Row 25 is watched only for texts without escapes: the local ANSI interpreter's
// erase and scroll-region sequences reach it by design.)
//
// Input: byte 0 flags (bit 0: local, bit 1: ANSI on, bits 2-4: the background),
// byte 1 the length of the texts the rest is cut into.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text.h"
#include "door/session/door_session.h"
#include "fuzz/fuzz_machine.h"
#include "testing/recording_fossil.h"
#include "shell/shell.h"

namespace {

constexpr int kStatusRow = 25;
constexpr std::uint8_t kStatusChar = 'S';
constexpr std::uint8_t kStatusAttr = 0x4F;

struct WriteRig {
  fuzz::Machine machine;
  vorlask_testing::RecordingFossil caller;  // caller.output: what it received in this run

  WriteRig() {
    machine.Install();
    caller.record_calls = false;
    caller.output.reserve(1 << 16);
  }

  // The session as the shell has it, with a status row to watch.
  void Fresh(bool local, bool ansi, std::uint8_t background) {
    machine.Fresh();
    platform::TextScreen& screen = machine.screen.Screen();
    std::uint8_t* video = screen.VideoMemory();
    for (int col = 0; col < platform::TextScreen::kColumns; ++col) {
      video[((kStatusRow - 1) * platform::TextScreen::kColumns + col) * 2] = kStatusChar;
      video[((kStatusRow - 1) * platform::TextScreen::kColumns + col) * 2 + 1] = kStatusAttr;
    }
    door::session = door::DoorSession{};
    door::session.LocalMode = local;
    door::session.AnsiEnabled = ansi;
    door::session.AnsiForeground = 15;
    door::session.CurrentForeground = 7;
    door::session.CurrentBackground = background;
    screen.SetTextAttr(static_cast<std::uint8_t>(0x07 | (background << 4)));
    caller.output.clear();
  }

  bool StatusRowIntact() const {
    const platform::TextScreen& screen = machine.screen.Screen();
    for (int col = 1; col <= platform::TextScreen::kColumns; ++col) {
      if (screen.CharAt(col, kStatusRow) != kStatusChar || screen.AttrAt(col, kStatusRow) != kStatusAttr) return false;
    }
    return true;
  }
};

bool HasCodeStart(std::string_view s) { return s.find('~') != s.npos || s.find('\x02') != s.npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static WriteRig rig;
  if (size < 2) return 0;
  const bool local = (data[0] & 0x01) != 0;
  const bool ansi = (data[0] & 0x02) != 0;
  const std::uint8_t background = static_cast<std::uint8_t>((data[0] >> 2) & 0x07);
  const std::size_t chunk = data[1] % common::Text::kMaxLength + 1;
  rig.Fresh(local, ansi, background);

  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  while (!rest.empty()) {
    const std::string_view piece = rest.substr(0, chunk);
    rest.remove_prefix(piece.size());
    const std::size_t sent_before = rig.caller.output.size();
    const bool mid_sequence = door::session.AnsiEscSeen;  // the interpreter carries a sequence over
    shell::ShellWrite(common::Text(piece));
    rig.machine.screen.Check();
    const std::size_t piece_sent = rig.caller.output.size() - sent_before;
    if (local) {
      fuzz::Require(piece_sent == 0, "a local session sent bytes to the caller");
    } else if (!ansi) {
      // Every code takes three characters and sends at most two (a line end).
      fuzz::Require(piece_sent <= piece.size(), "ShellWrite without ANSI sent more than the text");
      if (!HasCodeStart(piece)) {
        fuzz::Require(std::string_view(rig.caller.output).substr(sent_before) == piece,
                      "a text without codes did not reach the caller as it is");
      }
    } else {
      // A colour or a cursor move (at most ten bytes) for every three characters,
      // or a position report for the four characters of a status request.
      fuzz::Require(rig.caller.output.size() <= 4 * (size - 2 - rest.size()), "ShellWrite sent too much to the caller");
      if (!HasCodeStart(piece) && piece.find('\x1B') == piece.npos && !mid_sequence) {
        fuzz::Require(std::string_view(rig.caller.output).substr(sent_before) == piece,
                      "a text without codes or escapes did not reach the caller as it is");
      }
    }
  }
  // Shown ANSI erase and scroll-region sequences may reach row 25 by design; the
  // shell's own codes never do.
  const std::string_view all(reinterpret_cast<const char*>(data + 2), size - 2);
  if (!ansi || all.find('\x1B') == all.npos) {
    fuzz::Require(rig.StatusRowIntact(), "ShellWrite wrote on the status row");
  }
  fuzz::Require(door::session.CurrentBackground == background, "ShellWrite changed the background colour");
  return 0;
}
