// Host names (UTF-8) in the DOS character set, code page 437: the form a name is
// shown in, the form its 8.3 name is made from, and DOS's case rules for it.
#pragma once

#include <string>
#include <string_view>

namespace platform::dos {

// The name with every UTF-8 character that CP437 has replaced by its CP437 byte
// ("café" gives "caf" 82h); ASCII, characters CP437 lacks and bytes that form no
// UTF-8 character stay as they are.
std::string Cp437Name(std::string_view host_name);

// The CP437 form the 8.3 rules work on: as Cp437Name, except that every byte that
// stays and is not ASCII becomes one that no short name may hold, so such a name
// never fits 8.3 and its alias shows "_" there.
std::string ShortNameSource(std::string_view host_name);

// DOS's file-name upper-casing of one CP437 byte: a-z, and the accented small
// letters as the country table maps them (e acute to E, a umlaut to A umlaut).
char DosUpperByte(char c);

// A name as DOS compares names: CP437 characters upper-cased by DosUpperByte, the
// bytes of characters CP437 lacks as they are. A byte that forms no UTF-8
// character counts as CP437 (a name typed on the DOS side).
std::string DosFoldedName(std::string_view name);
// Whether DosFoldedName(name) is folded, worked out character by character with no
// string made: a directory scan compares every name it lists with one folded name.
bool FoldsTo(std::string_view name, std::string_view folded);

}  // namespace platform::dos
