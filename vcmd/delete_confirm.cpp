#include "vcmd/delete_confirm.h"

#include <cstdint>
#include <string>

#include "common/text.h"
#include "platform/dos/dos_names.h"
#include "platform/os/descriptor_input.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace {

// Longest answer line kept; the rest of a longer line is read and dropped.
constexpr std::size_t kMaxAnswer = 80;

// One answer line without its line end, at most kMaxAnswer characters kept;
// false when the input ends first (an answer cut off by a hang-up is no answer).
bool ReadAnswer(int fd, std::string& line) {
  line.clear();
  for (int c = platform::os::ReadByte(fd); c >= 0; c = platform::os::ReadByte(fd)) {
    if (c == '\n') return true;
    if (c != '\r' && line.size() < kMaxAnswer) line += static_cast<char>(c);
  }
  return false;
}

// The answer's first character that is not a blank, upper-cased; 0 for none.
char AnswerLetter(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  return static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(line[first])));
}

}  // namespace

bool DeletesEveryFile(std::string_view pattern) {
  std::string directory, name;
  SplitPath(pattern, directory, name);
  return platform::dos::MatchesEveryName(name);
}

bool ConfirmDeleteAll(const Interpreter& in, Output& out) {
  out.Line(kDeleteAllWarning);
  std::string line;
  for (;;) {
    out.Write(kAreYouSure);
    out.Flush();
    if (!ReadAnswer(in.console_in, line)) {
      out.Line("");
      return false;
    }
    char letter = AnswerLetter(line);
    if (letter == 'Y' || letter == 'N') return letter == 'Y';
  }
}

}  // namespace vcmd
