// The command word of a typed line: it ends where COMMAND.COM ends it, and a
// built-in that takes an argument gets a blank between its word and a switch or
// path glued to it, so the dispatch table and the handlers' fixed counts see the
// line as if the blank had been typed.
#include "shell/command_words.h"

#include <array>
#include <string_view>

namespace shell {

namespace {

using common::Text;

// The built-ins whose word may have its argument glued on. CD takes every line
// that begins with its two letters already; EXIT, CLS and VER take nothing.
constexpr std::array<std::string_view, 6> kGluableWords = {"DIR", "DEL", "DELTREE", "EX", "MD", "TYPE"};

// Whether the character ends a command word wherever it stands.
bool IsWordDelimiter(std::uint8_t c) { return c == ' ' || c == '/' || c == '\\' || c == '+'; }

// Whether the dots from position i on are a path of their own: "." or "..", and
// the line ends or a blank or separator follows them.
bool DotsStandAlone(const Text& line, std::size_t i) {
  while (i < line.Length() && line[i] == '.') ++i;
  return i == line.Length() || IsWordDelimiter(line[i]);
}

// Whether the word is a built-in that may have its argument glued on.
bool IsGluableWord(std::string_view word) {
  for (std::string_view w : kGluableWords) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

// The end of the command word: the first delimiter, or the first standalone dots.
std::size_t CommandWordEnd(const Text& line) {
  for (std::size_t i = 0; i < line.Length(); ++i) {
    if (IsWordDelimiter(line[i])) return i;
    if (line[i] == '.' && DotsStandAlone(line, i)) return i;
  }
  return line.Length();
}

// The position of the missing blank after a glued built-in word, or 0.
std::size_t GluedSplit(const Text& line) {
  const std::size_t end = CommandWordEnd(line);
  if (end == 0 || end >= line.Length() || line[end] == ' ' || line.Full()) return 0;
  return IsGluableWord(line.View().substr(0, end)) ? end : 0;
}

// The line with a blank inserted at at; a line of its own when at is 0.
Text WithBlankAt(const Text& line, std::size_t at) {
  if (at == 0) return line;
  return line.Copy(0, at) + ' ' + line.Copy(at, Text::kMaxLength);
}

}  // namespace shell
