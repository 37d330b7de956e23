// The xterm sequences a program on a terminal gets for the PC's extended keys,
// kept as a table.
#include "shell/program_keys.h"

#include "common/key_codes.h"

namespace shell {

namespace {

struct KeyBytes {
  std::uint8_t scan;
  std::string_view bytes;
};

constexpr KeyBytes kSequences[] = {
    {common::kScanUp, "\x1b[A"},          {common::kScanDown, "\x1b[B"},
    {common::kScanRight, "\x1b[C"},       {common::kScanLeft, "\x1b[D"},
    {common::kScanHome, "\x1b[H"},        {common::kScanEnd, "\x1b[F"},
    {common::kScanIns, "\x1b[2~"},        {common::kScanDel, "\x1b[3~"},
    {common::kScanPgUp, "\x1b[5~"},       {common::kScanPgDn, "\x1b[6~"},
    {common::kScanF1, "\x1bOP"},          {common::kScanF1 + 1, "\x1bOQ"},
    {common::kScanF1 + 2, "\x1bOR"},      {common::kScanF1 + 3, "\x1bOS"},
    {common::kScanF1 + 4, "\x1b[15~"},    {common::kScanF1 + 5, "\x1b[17~"},
    {common::kScanF1 + 6, "\x1b[18~"},    {common::kScanF1 + 7, "\x1b[19~"},
    {common::kScanF1 + 8, "\x1b[20~"},    {common::kScanF10, "\x1b[21~"},
    {common::kScanF11, "\x1b[23~"},       {common::kScanF12, "\x1b[24~"},
    {common::kScanShiftTab, "\x1b[Z"},    {common::kScanCtrlUp, "\x1b[1;5A"},
    {common::kScanCtrlDown, "\x1b[1;5B"}, {common::kScanCtrlRight, "\x1b[1;5C"},
    {common::kScanCtrlLeft, "\x1b[1;5D"}, {common::kScanCtrlHome, "\x1b[1;5H"},
    {common::kScanCtrlEnd, "\x1b[1;5F"},  {common::kScanCtrlDel, "\x1b[3;5~"},
    {common::kScanCtrlPgUp, "\x1b[5;5~"}, {common::kScanCtrlPgDn, "\x1b[6;5~"},
};

constexpr char kErase = '\x7f';

}  // namespace

std::string_view BytesForCharacter(const std::uint8_t& key) {
  if (key == common::kKeyBackspace) return {&kErase, 1};
  return {reinterpret_cast<const char*>(&key), 1};
}

std::string_view BytesForScanCode(std::uint8_t scan) {
  for (const KeyBytes& k : kSequences)
    if (k.scan == scan) return k.bytes;
  return {};
}

}  // namespace shell
