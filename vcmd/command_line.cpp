/*
 * Cuts a typed line into strings in two stages. ParseCommandLine yields one segment per piped
 * command; SplitCommandWord then parts a command's name from its raw rest, which SplitArguments or
 * SplitTail breaks into words. No state is kept between calls, and the results are copies that
 * don't depend on the line.
 */
#include "vcmd/command_line.h"

namespace vcmd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether c ends a redirection's file name.
bool EndsFileName(char c) { return IsBlank(c) || c == '<' || c == '>' || c == '|'; }

// The text without blanks at either end.
std::string TrimBlanks(std::string_view s) {
  std::size_t start = 0, end = s.size();
  while (start < end && IsBlank(s[start])) ++start;
  while (end > start && IsBlank(s[end - 1])) --end;
  return std::string(s.substr(start, end - start));
}

}  // namespace

bool IsDelimiter(char c) { return IsBlank(c) || c == ',' || c == ';' || c == '='; }

// On false, segments may still hold the commands before the error: "A | B >" leaves A there.
bool ParseCommandLine(std::string_view line, std::vector<CommandSegment>& segments) {
  segments.clear();
  CommandSegment current;
  std::string text;
  bool piped = false;  // a "|" has been seen
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '|') {
      current.text = TrimBlanks(text);
      if (current.text.empty()) return false;
      segments.push_back(current);
      current = CommandSegment();
      text.clear();
      piped = true;
      ++i;
      continue;
    }
    if (c != '<' && c != '>') {
      text += c;
      ++i;
      continue;
    }
    // The two signs must touch: in "> >F" the second one ends an empty file name, which is an
    // error.
    bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !EndsFileName(line[i])) ++i;
    if (i == start) return false;
    std::string name(line.substr(start, i - start));
    if (c == '<') {
      current.input = name;
    } else {
      // A later redirection replaces an earlier one, its mode included: "DIR >A >>B" appends to B
      // and leaves A out.
      current.output = name;
      current.append = append;
    }
  }
  current.text = TrimBlanks(text);
  if (current.text.empty()) {
    // A line with only redirections (or nothing) is no command; after a "|" it is an error.
    return !piped && current.input.empty() && current.output.empty();
  }
  segments.push_back(current);
  return true;
}

CommandWord SplitCommandWord(std::string_view command) {
  std::size_t i = 0;
  while (i < command.size() && IsBlank(command[i])) ++i;
  std::size_t start = i;
  // A word that starts with "/" is a path ("/usr/bin/prog"), not a switch.
  const bool slash_path = i < command.size() && command[i] == '/';
  while (i < command.size()) {
    char c = command[i];
    // "DIR/W" gives "DIR" and "/W". A command starting with a delimiter, such as ",A", gives an
    // empty name.
    if (IsDelimiter(c) || c == '+' || (c == '/' && !slash_path)) break;
    ++i;
  }
  return CommandWord{std::string(command.substr(start, i - start)), std::string(command.substr(i))};
}

std::vector<std::string> SplitArguments(std::string_view rest) {
  std::vector<std::string> words;
  std::string word;
  for (char c : rest) {
    // Runs of delimiters make no empty words, and a slash stays with the word it starts: "A,,/W/B"
    // gives "A", "/W" and "/B".
    if (IsDelimiter(c) || c == '/') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (c == '/') word += c;
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::vector<std::string> SplitTail(std::string_view rest) {
  std::vector<std::string> words;
  std::string word;
  for (char c : rest) {
    // Other delimiters and slashes stay in the word: "/W/B a,b" gives "/W/B" and "a,b".
    if (IsBlank(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace vcmd
