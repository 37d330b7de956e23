/*
 * Changes and joins texts within their fixed buffer, and converts between texts and numbers. Joins
 * copy the left operand and append to the copy, so the operands stay unchanged and Append alone
 * decides where the result is cut. TextToInt and IsNumberText share one parser, so they cannot
 * disagree about what counts as a number. The functions here keep no state between calls.
 */
#include "common/text.h"

#include <algorithm>
#include <cstdint>

namespace common {

void Text::Assign(std::string_view s) {
  length_ = static_cast<std::uint8_t>(std::min(s.size(), kMaxLength));
  std::memcpy(data_, s.data(), length_);
}

void Text::Append(std::string_view s) {
  std::size_t room = kMaxLength - length_;
  std::size_t n = std::min(room, s.size());
  std::memcpy(data_ + length_, s.data(), n);
  length_ = static_cast<std::uint8_t>(length_ + n);
}

void Text::Delete(std::size_t start, std::size_t count) {
  if (start >= length_ || count == 0) return;
  // Capping count first keeps start + count from wrapping when a caller passes a huge count to
  // mean "the rest". With length 10, start 7 and such a count, 7 + 255 is cut to 10, nothing moves
  // and the length becomes 7.
  std::size_t end = std::min<std::size_t>(length_, start + std::min(count, kMaxLength));
  std::memmove(data_ + start, data_ + end, length_ - end);
  length_ = static_cast<std::uint8_t>(length_ - (end - start));
}

Text Text::Copy(std::size_t start, std::size_t count) const {
  if (start >= length_) return Text();
  // substr cuts count to what is left, but throws if start lies past the end, hence the check
  // above.
  return Text(View().substr(start, count));
}

Text operator+(const Text& a, const Text& b) {
  Text r = a;
  r.Append(b.View());
  return r;
}
Text operator+(const Text& a, std::string_view b) {
  Text r = a;
  r.Append(b);
  return r;
}
Text operator+(const Text& a, const char* b) { return a + std::string_view(b); }
Text operator+(std::string_view a, const Text& b) { return Text(a) + b; }
Text operator+(const char* a, const Text& b) { return Text(a) + b; }
Text operator+(const Text& a, char c) {
  Text r = a;
  r.Append(static_cast<std::uint8_t>(c));
  return r;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses s by the number rule; false when it is invalid.
bool ParseNumber(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  // The sign comes before the "$": "-$10" gives -16, while "$-10" is invalid.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return false;
  // Accumulate the magnitude in 64 bits and stop as soon as it leaves the range.
  std::int64_t magnitude = 0;
  // The negative side reaches one further, so "-2147483648" is valid and "2147483648" is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < s.size(); ++i) {
    int digit = base == 16 ? HexValue(s[i]) : (IsDigit(static_cast<std::uint8_t>(s[i])) ? s[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    // Checking after each digit also keeps the 64-bit magnitude from overflowing on long digit
    // strings.
    if (magnitude > limit) return false;
  }
  out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

std::int32_t TextToInt(std::string_view s) {
  std::int32_t value = 0;
  return ParseNumber(s, value) ? value : 0;
}

bool IsNumberText(std::string_view s) {
  std::int32_t value = 0;
  return ParseNumber(s, value);
}

std::uint8_t UpperChar(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

Text UpperText(const Text& t) {
  Text r;
  for (std::size_t i = 0; i < t.Length(); ++i) r.Append(UpperChar(t[i]));
  return r;
}

Text TrimLeft(const Text& t) {
  std::string_view v = t.View();
  std::size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  return Text(v.substr(i));
}

Text TrimRight(const Text& t) {
  std::string_view v = t.View();
  std::size_t n = v.size();
  while (n > 0 && v[n - 1] == ' ') --n;
  return Text(v.substr(0, n));
}

Text Trim(const Text& t) { return TrimLeft(TrimRight(t)); }

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

Text IntToText(std::int16_t value) { return LongToText(value); }

Text LongToText(std::int32_t value) { return Text(std::to_string(value)); }

}  // namespace common
