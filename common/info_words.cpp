// The answer to -h, --help and --version.
#include "common/info_words.h"

#include <cstdio>

namespace common {

namespace {

constexpr std::string_view kHelpWord = "--help";
constexpr std::string_view kShortHelpWord = "-h";
constexpr std::string_view kVersionWord = "--version";
constexpr int kAnswered = 0;
constexpr int kNotWritten = 1;

// Writes the whole text to standard output; false when it could not be written.
bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

std::optional<int> AnswerInfoWord(std::string_view word, std::string_view usage, std::string_view version_line) {
  if (word == kHelpWord || word == kShortHelpWord) return WriteOut(usage) ? kAnswered : kNotWritten;
  if (word == kVersionWord) return WriteOut(version_line) ? kAnswered : kNotWritten;
  return std::nullopt;
}

}  // namespace common
