// DOS names for host names: the 8.3 test, the short aliases DOS 7 gives long
// names, and wildcard matching on both forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// a to z become A to Z; every other byte stays.
std::string UpperName(std::string_view name);
// A to Z become a to z; every other byte stays.
std::string LowerName(std::string_view name);
// Whether two names are equal when case is ignored (ASCII letters only).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Whether the name, upper-cased, is one DOS accepts as it is: 1-8 name characters,
// optionally a dot and 1-3 more, no blanks or characters DOS refuses.
bool FitsShortName(std::string_view host_name);

// Whether a name may be given to a new file or directory: not empty, no wildcard,
// control or separator characters, no leading blank, no trailing blank or dot.
bool CreatableName(std::string_view name);

// A host name made safe to show on one line: control characters (CR and LF
// included) and DEL become "_", so a name can neither split a line nor send
// terminal commands.
std::string SafeName(std::string_view name);

// Whether a name holds "*" or "?".
bool HasWildcards(std::string_view name);

// Whether a DOS pattern matches every name: "*", "*.*", "????????.???" and the
// like (its 8.3 form is question marks throughout).
bool MatchesEveryName(std::string_view pattern);

// The DOS name of every entry of one directory, index for index: the upper-cased
// host name when it fits 8.3 (one entry per name: of several that differ only in
// case, the one a lookup of the upper-case name picks), otherwise a unique alias
// such as LONGFI~1.TXT. Aliases are handed out in byte order of the host names, so
// the same directory always gives the same aliases.
std::vector<std::string> ShortNamesFor(const std::vector<std::string>& host_names);

// Whether a DOS pattern ("*" and "?") matches an entry: with 8.3 semantics on its
// DOS name, or as a plain wildcard on its host name, case ignored. "*" and "*.*"
// match everything; the "." and ".." entries match only patterns that fit them.
bool WildcardMatches(std::string_view pattern, std::string_view dos_name, std::string_view host_name);

}  // namespace platform::dos
