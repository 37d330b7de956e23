// The words every program of the project answers before it does anything else:
// -h and --help with its usage, --version with its version line.
#pragma once

#include <optional>
#include <string_view>

namespace common {

// The answer to one command-line word: the usage or the version line written to
// standard output, and the exit code (0, or 1 when it could not be written);
// nothing for any other word.
std::optional<int> AnswerInfoWord(std::string_view word, std::string_view usage, std::string_view version_line);

}  // namespace common
