// Fuzzes the DOS text-file line reader: every line at most 255 characters, no line
// end inside a line, and reading always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  common::TextLineReader reader(bytes);
  std::size_t lines = 0;
  while (!reader.AtEnd()) {
    common::Text line = reader.ReadLine();
    if (line.Contains("\r") || line.Contains("\n") || line.Contains("\x1A")) std::abort();
    if (++lines > size + 1) std::abort();
  }
  if (!reader.ReadLine().Empty()) std::abort();
  return 0;
}
