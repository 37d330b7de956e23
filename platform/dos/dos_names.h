// DOS names for host names: the 8.3 test, short aliases for long names that do not
// change while the name exists, and wildcard matching on both forms. A host name
// in UTF-8 counts in its CP437 form (see cp437_names.h) wherever CP437 has its
// characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// a to z become A to Z; every other byte stays.
std::string UpperName(std::string_view name);
// A to Z become a to z; every other byte stays.
std::string LowerName(std::string_view name);
// Whether two names are equal when case is ignored as DOS ignores it: compared in
// their CP437 forms, upper-cased by DOS's table (so "café" equals "CAFE").
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Whether the name's CP437 form, upper-cased, is one DOS accepts as it is: 1-8
// name characters, optionally a dot and 1-3 more, no blanks, no characters DOS
// refuses and none that CP437 lacks.
bool FitsShortName(std::string_view host_name);

// Whether a name may be given to a new file or directory: not empty, no wildcard,
// control or separator characters, no leading blank, no trailing blank or dot.
bool CreatableName(std::string_view name);

// A host name as it is shown: in its CP437 form (UTF-8 characters CP437 has
// become their CP437 bytes), and safe on one line: control characters (CR and LF
// included) and DEL become "_", so a name can neither split a line nor send
// terminal commands.
std::string SafeName(std::string_view name);
// A DOS name (CP437 already, as find-first gives it) made safe on one line the
// same way, without the UTF-8 step: its bytes are CP437 characters as they stand.
std::string SafeDosName(std::string_view dos_name);

// Whether a name holds "*" or "?".
bool HasWildcards(std::string_view name);

// Whether an entry's DOS name is only an alias of its host name: the host name is
// not the DOS name in another ASCII case (a long name, one DOS refuses, one in
// UTF-8, or one of several that differ only in case), so a listing shows the host
// name beside it. An entry without a host name has no alias.
bool IsAlias(std::string_view dos_name, std::string_view host_name);

// The name that reaches an entry again inside its directory: the host name when
// the DOS name is no alias of it, otherwise the DOS name (which every path lookup
// knows, and which holds no character a path may not).
std::string ReachingName(std::string_view dos_name, std::string_view host_name);

// Whether a DOS pattern matches every name: "*", "*.*", "????????.???" and the
// like (its 8.3 form is question marks throughout).
bool MatchesEveryName(std::string_view pattern);

// The DOS name of every entry of one directory, index for index: the upper-cased
// CP437 form of the host name when it fits 8.3 (one entry per name: of several that differ only in
// case, the one a lookup of the upper-case name picks), otherwise a unique alias
// made from the long name alone: two characters of its stem, four hex digits of its
// hash and ~1 (LO3F9A~1.TXT), so adding or removing other names does not change it.
// Only names whose hashed stems agree are numbered ~1, ~2 in byte order.
std::vector<std::string> ShortNamesFor(const std::vector<std::string>& host_names);

// Whether a DOS pattern ("*" and "?") matches an entry: with 8.3 semantics on its
// DOS name, or as a plain wildcard on its host name, case ignored. "*" and "*.*"
// match everything; the "." and ".." entries match only patterns that fit them.
bool WildcardMatches(std::string_view pattern, std::string_view dos_name, std::string_view host_name);

}  // namespace platform::dos
