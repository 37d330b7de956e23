// The door's text: 0 to 255 eight-bit characters, fixed in size, with every
// cut-at-255 rule of the program (joining, storing, appending, copying and
// deleting past the end).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 255;

  Text() = default;
  // Copies move only the characters in use: texts are made per byte on the display
  // paths, so a copy of all 255 would cost more than the work itself.
  Text(const Text& other) : length_(other.length_) { std::memcpy(data_, other.data_, length_); }
  Text& operator=(const Text& other) {
    length_ = other.length_;
    std::memmove(data_, other.data_, length_);
    return *this;
  }
  Text(const char* s) { Assign(std::string_view(s)); }  // NOLINT: texts are written as literals
  Text(std::string_view s) { Assign(s); }                // NOLINT
  explicit Text(char c) { Append(static_cast<std::uint8_t>(c)); }

  // Stores s, cut at 255 characters.
  void Assign(std::string_view s);

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  bool Full() const { return length_ == kMaxLength; }

  // Character at 0-based index i; 0 beyond the end (a read past the end gives nothing).
  std::uint8_t At(std::size_t i) const { return i < length_ ? data_[i] : 0; }
  std::uint8_t operator[](std::size_t i) const { return At(i); }
  std::uint8_t Last() const { return length_ ? data_[length_ - 1] : 0; }

  // Appends one character; a full text stays as it is.
  void Append(std::uint8_t c) {
    if (length_ < kMaxLength) data_[length_++] = c;
  }
  // Appends a text, cut at 255.
  void Append(std::string_view s);
  void Append(const Text& t) { Append(t.View()); }

  // Removes count characters from 0-based start; past the end changes nothing.
  void Delete(std::size_t start, std::size_t count);
  // Removes the last character, if any.
  void RemoveLast() {
    if (length_) --length_;
  }
  void Clear() { length_ = 0; }

  // count characters from 0-based start; past the end gives what exists, or nothing.
  Text Copy(std::size_t start, std::size_t count) const;
  // 0-based position of the first occurrence of needle, or npos.
  std::size_t Find(std::string_view needle) const { return View().find(needle); }
  bool Contains(std::string_view needle) const { return Find(needle) != std::string_view::npos; }

  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(data_), length_);
  }
  std::string Str() const { return std::string(View()); }

  friend bool operator==(const Text& a, const Text& b) { return a.View() == b.View(); }
  friend bool operator==(const Text& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.View() == std::string_view(b); }

  Text& operator+=(const Text& t) {
    Append(t.View());
    return *this;
  }
  Text& operator+=(std::string_view s) {
    Append(s);
    return *this;
  }
  Text& operator+=(char c) {
    Append(static_cast<std::uint8_t>(c));
    return *this;
  }

 private:
  std::uint8_t length_ = 0;
  // Only the first length_ characters are ever read.
  std::uint8_t data_[kMaxLength];
};

// Joining cuts the result at 255 characters.
Text operator+(const Text& a, const Text& b);
Text operator+(const Text& a, std::string_view b);
Text operator+(const Text& a, const char* b);
Text operator+(std::string_view a, const Text& b);
Text operator+(const char* a, const Text& b);
Text operator+(const Text& a, char c);

// The number rule for every number read from text: leading blanks, an optional sign,
// decimal digits or "$" and hexadecimal digits, every character used, signed 32-bit
// range. Anything invalid gives 0.
std::int32_t TextToInt(std::string_view s);
inline std::int32_t TextToInt(const Text& t) { return TextToInt(t.View()); }
inline std::int32_t TextToInt(const char* s) { return TextToInt(std::string_view(s)); }
// Whether s is a valid number by that rule (the pipe codes need to tell).
bool IsNumberText(std::string_view s);

// a to z become A to Z; nothing else changes.
Text UpperText(const Text& t);
std::uint8_t UpperChar(std::uint8_t c);
// Blanks (20h) only; tabs and other control characters stay.
Text TrimLeft(const Text& t);
Text TrimRight(const Text& t);
Text Trim(const Text& t);
bool IsDigit(std::uint8_t c);
// Decimal form of a 16-bit integer: "-" for negatives, no leading blanks or zeros.
Text IntToText(std::int16_t value);
// Decimal form of a wider integer (used where the value is not cut to 16 bits).
Text LongToText(std::int32_t value);

}  // namespace common
