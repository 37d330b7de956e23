// TYPE: a file's bytes as they are, up to its end or a Ctrl-Z.
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr std::size_t kChunk = 4096;

}  // namespace

int TypeCommand(Interpreter&, const std::string& rest, Output& out) {
  const Arguments args = ParseArguments(rest);
  if (!CheckParameters(args, 1, 1, out)) return 1;
  common::Text path;
  dos::File in;
  // A wildcard or a name ToText rejects short-circuits to kNoSuchFile, so OpenRead runs only with
  // a converted path.
  std::uint16_t err = dos::HasWildcards(args.params[0]) || !ToText(args.params[0], path) ? kNoSuchFile
                                                                                   : in.OpenRead(path);
  if (err != dos::kOk) {
    out.Line(err == dos::kAccessDenied ? kAccessDenied : err == dos::kInvalidDrive ? kInvalidDrive : kFileNotFound);
    return 1;
  }
  char chunk[kChunk];
  std::size_t used = 0;
  // An int keeps byte 0xFF distinct from the negative result that ends the loop; the Ctrl-Z itself
  // is not written.
  for (int c = in.ReadByte(); c >= 0 && c != kCtrlZ; c = in.ReadByte()) {
    chunk[used++] = static_cast<char>(c);
    // Emptying a full chunk at once keeps the next store in bounds.
    if (used == kChunk) {
      out.Write(std::string_view(chunk, used));
      used = 0;
    }
  }
  // Writes the remainder: 5000 bytes without a Ctrl-Z leave 904 here, after one write of 4096.
  out.Write(std::string_view(chunk, used));
  return 0;
}

}  // namespace vcmd
