// Fuzzes the number rule and the text helpers with arbitrary bytes: no crash, the
// 255 limit holds, and the results agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  common::Text t(bytes);
  if (t.Length() > 255) std::abort();
  std::int32_t value = common::TextToInt(bytes);
  if (!common::IsNumberText(bytes) && value != 0) std::abort();
  common::Text trimmed = common::Trim(t);
  if (trimmed.Length() > t.Length()) std::abort();
  if (!trimmed.Empty() && (trimmed.At(0) == ' ' || trimmed.Last() == ' ')) std::abort();
  common::Text upper = common::UpperText(t);
  if (upper.Length() != t.Length()) std::abort();
  common::Text joined = t + upper;
  if (joined.Length() > 255) std::abort();
  if (size > 2) {
    joined.Delete(data[0], data[1]);
    common::Text copy = joined.Copy(data[1], data[2]);
    if (copy.Length() > joined.Length()) std::abort();
  }
  return 0;
}
