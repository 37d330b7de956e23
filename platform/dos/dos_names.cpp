#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/cp437_names.h"

namespace platform::dos {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kAliasBaseLength = 6;
// An alias keeps this many characters of its long name's stem, then four hex
// digits of the long name's own hash.
constexpr std::size_t kAliasKeptCharacters = 2;
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
constexpr std::size_t kFcbLength = kBaseLength + kExtensionLength;
// Characters DOS refuses in a short name (besides blanks, controls, DEL and the dot).
constexpr const char* kRefusedInShortName = "\"*+,./:;<=>?[\\]|";
// Characters no name of ours may hold.
constexpr const char* kRefusedInNewName = "\"*/:<>?\\|";

using FcbForm = std::array<char, kFcbLength>;

char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr unsigned char kDelete = 0x7F;

// Whether a CP437 byte may stand in a short name as it is (the CP437 letters and
// signs from 80h up included, as DOS allows them).
bool ShortNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u != kDelete && std::strchr(kRefusedInShortName, c) == nullptr;
}

// A CP437 name upper-cased as DOS upper-cases file names.
std::string DosUpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = DosUpperByte(c);
  return out;
}

// Whether part (a name or an extension) is 1 to max short-name characters.
bool ShortPart(std::string_view part, std::size_t max) {
  if (part.empty() || part.size() > max) return false;
  return std::all_of(part.begin(), part.end(), ShortNameChar);
}

// Whether a short-name source (see ShortNameSource) is an 8.3 name as it stands.
bool SourceFitsShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ShortPart(name, kBaseLength);
  return ShortPart(name.substr(0, dot), kBaseLength) && ShortPart(name.substr(dot + 1), kExtensionLength);
}

// The characters an alias takes from part (a short-name source): blanks and dots
// dropped, characters DOS refuses replaced by "_", upper-cased, at most max of them.
std::string AliasPart(std::string_view part, std::size_t max) {
  std::string out;
  for (char c : part) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out += ShortNameChar(c) ? DosUpperByte(c) : '_';
  }
  return out;
}

// Fills one part of the directory form from pattern text: "*" fills the rest with "?".
void FillFcbPart(std::string_view text, char* out, std::size_t max) {
  std::size_t n = 0;
  for (char c : text) {
    if (c == '*') {
      while (n < max) out[n++] = '?';
      return;
    }
    if (n < max) out[n++] = DosUpperByte(c);
  }
}

// The 11-character directory form of a name or pattern with at most one dot.
FcbForm MakeFcbForm(std::string_view name) {
  FcbForm form;
  form.fill(' ');
  const std::size_t dot = name.find('.');
  FillFcbPart(name.substr(0, dot), form.data(), kBaseLength);
  if (dot != std::string_view::npos) FillFcbPart(name.substr(dot + 1), form.data() + kBaseLength, kExtensionLength);
  return form;
}

// The directory form of the "." and ".." entries.
FcbForm DotEntryForm(std::string_view name) {
  FcbForm form;
  form.fill(' ');
  std::copy(name.begin(), name.end(), form.begin());
  return form;
}

// 8.3 matching: "?" matches any character, the blank padding included.
bool FcbMatches(const FcbForm& pattern, const FcbForm& name) {
  for (std::size_t i = 0; i < kFcbLength; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// Plain wildcard matching ("*" any run, "?" one character), case ignored.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || UpperByte(pattern[p]) == UpperByte(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The parts an alias is made of: up to 6 name and 3 extension characters.
struct AliasStem {
  std::string base, ext;
};

// The stem from a name's short-name source (ShortNameSource of its host name).
AliasStem MakeAliasStem(std::string_view name) {
  // A dot at the very start (a hidden name) does not begin an extension.
  std::size_t dot = name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  AliasStem stem{AliasPart(name.substr(0, dot), kAliasBaseLength),
                 dot == std::string_view::npos ? std::string() : AliasPart(name.substr(dot + 1), kExtensionLength)};
  if (stem.base.empty()) stem.base = "_";
  return stem;
}

// FNV-1a of a host name folded to 16 bits: the same on every host and run.
std::uint16_t NameHash(std::string_view host_name) {
  std::uint32_t h = kFnvOffset;
  for (char c : host_name) {
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

// The stem a long name's alias is made from: two characters of its own stem and
// four hex digits of its hash (LONGFILENAME.TXT gives LO3F9A), so the alias
// depends on no other name in the directory and stays while the name exists.
AliasStem HashedStem(AliasStem stem, std::string_view host_name) {
  constexpr const char* kHexDigits = "0123456789ABCDEF";
  const std::uint16_t hash = NameHash(host_name);
  stem.base = stem.base.substr(0, kAliasKeptCharacters);
  for (int shift = 12; shift >= 0; shift -= 4) stem.base += kHexDigits[(hash >> shift) & 0xFu];
  return stem;
}

// The alias with sequence number n: LO3F9A~1.TXT, LO3F9~10.TXT.
std::string MakeAlias(const AliasStem& stem, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  const std::size_t room = tail.size() < kBaseLength ? kBaseLength - tail.size() : 1;
  return stem.base.substr(0, room) + tail + (stem.ext.empty() ? "" : "." + stem.ext);
}

}  // namespace

std::string UpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = UpperByte(c);
  return out;
}

std::string LowerName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = LowerByte(c);
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return DosFoldedName(a) == DosFoldedName(b); }

bool FitsShortName(std::string_view host_name) { return SourceFitsShortName(ShortNameSource(host_name)); }

bool CreatableName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.back() == '.') return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr(kRefusedInNewName, c) != nullptr) return false;
  }
  return true;
}

std::string SafeName(std::string_view name) { return SafeDosName(Cp437Name(name)); }

std::string SafeDosName(std::string_view dos_name) {
  constexpr char kReplacement = '_';
  std::string out(dos_name);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == kDelete) c = kReplacement;
  }
  return out;
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool IsAlias(std::string_view dos_name, std::string_view host_name) {
  return !host_name.empty() && UpperName(host_name) != dos_name;
}

std::string ReachingName(std::string_view dos_name, std::string_view host_name) {
  return host_name.empty() || IsAlias(dos_name, host_name) ? std::string(dos_name) : std::string(host_name);
}

bool MatchesEveryName(std::string_view pattern) {
  if (pattern == "*") return true;
  if (std::count(pattern.begin(), pattern.end(), '.') > 1) return false;
  const FcbForm form = MakeFcbForm(pattern);
  return std::all_of(form.begin(), form.end(), [](char c) { return c == '?'; });
}

std::vector<std::string> ShortNamesFor(const std::vector<std::string>& host_names) {
  std::vector<std::string> dos(host_names.size());
  std::vector<std::size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
  // Each name's short-name source, worked out once for both passes below.
  std::vector<std::string> sources(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i) sources[i] = ShortNameSource(host_names[i]);

  // Names that fit 8.3: one owner per upper-case form, chosen as a lookup chooses
  // (the exact upper-case name, then the lower-case one, then the first in order).
  std::unordered_map<std::string, std::size_t> owner;
  auto rank = [&](std::size_t i, const std::string& upper) {
    if (host_names[i] == upper) return 0;
    if (host_names[i] == LowerName(upper)) return 1;
    return 2;
  };
  for (std::size_t i : order) {
    if (!SourceFitsShortName(sources[i])) continue;
    const std::string upper = DosUpperName(sources[i]);
    auto [it, fresh] = owner.emplace(upper, i);
    if (!fresh && rank(i, upper) < rank(it->second, upper)) it->second = i;
  }
  std::unordered_set<std::string> used;
  for (const auto& [upper, i] : owner) {
    dos[i] = upper;
    used.insert(upper);
  }
  // Everything else gets the first free alias of its hashed stem: ~1 but for the
  // rare names whose stems agree (then byte order numbers them); the next number to
  // try is kept per stem so that stays linear too.
  std::unordered_map<std::string, unsigned> next_number;
  for (std::size_t i : order) {
    if (!dos[i].empty()) continue;
    const AliasStem stem = HashedStem(MakeAliasStem(sources[i]), host_names[i]);
    unsigned& n = next_number.try_emplace(stem.base + "." + stem.ext, 1u).first->second;
    for (;; ++n) {
      std::string alias = MakeAlias(stem, n);
      if (used.insert(alias).second) {
        dos[i] = std::move(alias);
        ++n;
        break;
      }
    }
  }
  return dos;
}

bool WildcardMatches(std::string_view pattern, std::string_view dos_name, std::string_view host_name) {
  if (pattern == "*" || pattern == "*.*") return true;
  const bool dot_entry = dos_name == "." || dos_name == "..";
  if (pattern == "." || pattern == "..") return dot_entry && pattern == dos_name;
  if (std::count(pattern.begin(), pattern.end(), '.') <= 1) {
    const FcbForm name = dot_entry ? DotEntryForm(dos_name) : MakeFcbForm(dos_name);
    if (FcbMatches(MakeFcbForm(pattern), name)) return true;
  }
  return !dot_entry && GlobMatches(DosFoldedName(pattern), DosFoldedName(host_name));
}

}  // namespace platform::dos
