// Command line grammar of the interpreter: a line is split into piped commands at
// "|", each command loses its "<", ">" and ">>" redirections (which may stand
// anywhere in it), and what is left is split into the command word and its
// arguments. Quotes mean nothing, as in DOS: they are ordinary characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcmd {

// One command of a pipeline, its redirections taken out.
struct CommandSegment {
  std::string text;    // the command and its arguments, blanks at both ends removed
  std::string input;   // file name after "<", empty when none
  std::string output;  // file name after ">" or ">>", empty when none
  bool append = false;  // ">>" rather than ">"
};

// Splits a line into its piped commands. False on a syntax error: a redirection
// without a file name, or an empty command before or after a "|". A line of blanks
// gives no segment and true.
bool ParseCommandLine(std::string_view line, std::vector<CommandSegment>& segments);

// The command word and the raw rest of a command.
struct CommandWord {
  std::string name;  // as typed
  std::string rest;  // everything after the name, starting with the delimiter
};

// The first word of a command: it ends at a blank, tab, ",", ";", "=", "+" or at a
// "/" ("DIR/W" is DIR with /W), except that a word starting with "/" is a path and
// keeps its slashes.
CommandWord SplitCommandWord(std::string_view command);

// Arguments of an internal command: words separated by blanks, tabs, ",", ";" or
// "="; a "/" starts a new word (a switch), so "/W/B" gives "/W" and "/B".
std::vector<std::string> SplitArguments(std::string_view rest);

// Words of a program's command tail: separated by blanks and tabs only.
std::vector<std::string> SplitTail(std::string_view rest);

// Whether c separates words on a DOS command line.
bool IsDelimiter(char c);

}  // namespace vcmd
