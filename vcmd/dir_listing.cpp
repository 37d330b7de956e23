// DIR: finds the entries (with /S in every directory below too), filters them by
// attribute, sorts them, and hands them to the listing formatter.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/exit_chain.h"
#include "vcmd/dir_format.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

constexpr std::uint8_t kEveryEntry = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
constexpr std::uint8_t kHiddenByDefault = dos::kAttrHidden | dos::kAttrSystem;
constexpr const char* kDefaultOrder = "GN";
// /S goes no deeper than this below the starting directory. A host symlink that
// leads back up the tree is not entered at all (see ListTree): with two of them the
// depth limit alone would still allow 2^32 directories.
constexpr std::size_t kMaxDepth = 32;

struct DirOptions {
  DirStyle style = DirStyle::kLong;
  bool recursive = false;
  std::uint8_t required = 0;                   // attributes an entry must have
  std::uint8_t forbidden = kHiddenByDefault;  // attributes it must not have
  std::string order;                           // sort keys, "-" before a reversed one
};

// The attribute an /A letter stands for, or 0.
std::uint8_t AttributeLetter(char c) {
  switch (c) {
    case 'D': return dos::kAttrDirectory;
    case 'R': return dos::kAttrReadOnly;
    case 'H': return dos::kAttrHidden;
    case 'S': return dos::kAttrSystem;
    case 'A': return dos::kAttrArchive;
    default: return 0;
  }
}

// The letters after a switch's letter, without the optional ":".
std::string SwitchValue(const std::string& upper_switch) {
  std::string v = upper_switch.substr(2);
  if (!v.empty() && v[0] == ':') v.erase(0, 1);
  return v;
}

// Takes /A[[:]attributes]; false when a letter is not an attribute.
bool ParseAttributes(const std::string& value, DirOptions& o) {
  o.required = 0;
  o.forbidden = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    bool negated = value[i] == '-';
    if (negated && ++i == value.size()) return false;
    std::uint8_t bit = AttributeLetter(value[i]);
    if (bit == 0) return false;
    (negated ? o.forbidden : o.required) |= bit;
  }
  return true;
}

// Takes /O[[:]order]; false when a letter is not a sort key.
bool ParseOrder(const std::string& value, DirOptions& o) {
  o.order = value.empty() ? kDefaultOrder : value;
  for (std::size_t i = 0; i < o.order.size(); ++i) {
    if (o.order[i] == '-' && i + 1 < o.order.size()) continue;
    if (std::string_view("NESDG").find(o.order[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Takes every switch; writes the message and gives false on a bad one.
bool ParseDirSwitches(const std::vector<std::string>& switches, DirOptions& o, Output& out) {
  for (const std::string& s : switches) {
    std::string u = dos::UpperName(s);
    bool ok = true;
    if (u == "/W") {
      o.style = DirStyle::kWide;
    } else if (u == "/B") {
      o.style = DirStyle::kBare;
    } else if (u == "/-W" || u == "/-B") {
      o.style = DirStyle::kLong;
    } else if (u == "/S") {
      o.recursive = true;
    } else if (u == "/-S") {
      o.recursive = false;
    } else if (u == "/P" || u == "/-P") {
      // Paging is the door's business: the listing is usually captured in a file.
    } else if (u.size() >= 2 && u[1] == 'A') {
      ok = ParseAttributes(SwitchValue(u), o);
    } else if (u.size() >= 2 && u[1] == 'O') {
      ok = ParseOrder(SwitchValue(u), o);
    } else {
      out.Line(kInvalidSwitch + s);
      return false;
    }
    if (!ok) {
      out.Line(kParameterFormat + s.substr(2));
      return false;
    }
  }
  return true;
}

// The name and extension parts of a DOS name, for sorting.
std::string NamePart(const dos::FindData& e) {
  std::string_view n = e.name.View();
  return std::string(n.substr(0, n.rfind('.')));
}
std::string ExtPart(const dos::FindData& e) {
  std::string_view n = e.name.View();
  std::size_t dot = n.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(n.substr(dot + 1));
}

// -1, 0 or 1: how a and b compare on one sort key.
int CompareOn(char key, const dos::FindData& a, const dos::FindData& b) {
  auto three_way = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (key) {
    case 'N': {
      int c = three_way(NamePart(a), NamePart(b));
      return c ? c : three_way(ExtPart(a), ExtPart(b));
    }
    case 'E': return three_way(ExtPart(a), ExtPart(b));
    case 'S': return three_way(a.size, b.size);
    case 'D': return three_way(a.modified, b.modified);
    case 'G': return three_way((b.attributes & dos::kAttrDirectory) != 0, (a.attributes & dos::kAttrDirectory) != 0);
    default: return 0;
  }
}

// Sorts by the keys in order; "." and ".." stay first.
void SortEntries(std::vector<dos::FindData>& entries, const std::string& order) {
  auto dots_end = std::stable_partition(entries.begin(), entries.end(),
                                        [](const dos::FindData& e) { return e.name == "." || e.name == ".."; });
  std::stable_sort(dots_end, entries.end(), [&order](const dos::FindData& a, const dos::FindData& b) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      bool reversed = order[i] == '-';
      if (reversed) ++i;
      int c = CompareOn(order[i], a, b);
      if (c != 0) return reversed ? c > 0 : c < 0;
    }
    return false;
  });
}

// Whether an entry passes the attribute filter.
bool Wanted(const dos::FindData& e, const DirOptions& o) {
  return (e.attributes & o.required) == o.required && (e.attributes & o.forbidden) == 0;
}

// The listed entries of one directory.
DirBlock ListDirectory(const std::string& directory, const std::string& pattern, const DirOptions& o) {
  DirBlock block;
  block.directory = directory;
  common::Text text;
  std::vector<dos::FindData> found;
  if (!ToText(JoinPath(directory, pattern), text) || dos::FindAll(text, kEveryEntry, found) != dos::kOk) return block;
  std::erase_if(found, [&o](const dos::FindData& e) { return !Wanted(e, o); });
  if (!o.order.empty()) SortEntries(found, o.order);
  for (const dos::FindData& e : found) {
    DirEntry d;
    d.dos_name = e.name.Str();
    d.host_name = e.host_name;
    d.directory = (e.attributes & dos::kAttrDirectory) != 0;
    d.size = e.size;
    d.stamp = StampOf(e.modified);
    block.entries.push_back(std::move(d));
  }
  return block;
}

// The directories just below one, in host order, as DOS paths.
std::vector<std::string> Subdirectories(const std::string& directory) {
  std::vector<std::string> subs;
  common::Text text;
  std::vector<dos::FindData> found;
  if (!ToText(JoinPath(directory, "*.*"), text) || dos::FindAll(text, kEveryEntry, found) != dos::kOk) return subs;
  for (const dos::FindData& e : found) {
    if (!(e.attributes & dos::kAttrDirectory) || e.name == "." || e.name == "..") continue;
    subs.push_back(JoinPath(directory, e.name.View()));
  }
  return subs;
}

// The host directory a DOS directory stands for with every symlink resolved; empty
// when it cannot be resolved.
std::string HostIdentity(const std::string& directory) {
  common::Text text;
  std::string host;
  if (!ToText(directory, text) || dos::ResolvePath(text, host) != dos::kOk) return {};
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(host, ec);
  return ec ? std::string() : resolved.string();
}

// Lists directory and, depth first, every directory below it; path holds the host
// directories from the starting one down to this one, which are not entered again.
// A hang-up or termination request ends the walk: a tree can take minutes, and
// nobody waits for the rest.
void ListTree(const std::string& directory, const std::string& pattern, const DirOptions& o,
              std::vector<std::string>& path, std::vector<DirBlock>& blocks) {
  blocks.push_back(ListDirectory(directory, pattern, o));
  if (path.size() > kMaxDepth) return;
  for (const std::string& sub : Subdirectories(directory)) {
    if (platform::HangupSignalled() || platform::TerminateSignalled()) break;
    std::string identity = HostIdentity(sub);
    if (!identity.empty() && std::find(path.begin(), path.end(), identity) != path.end()) continue;
    path.push_back(std::move(identity));
    ListTree(sub, pattern, o, path, blocks);
    path.pop_back();
  }
}

// Where the parameter points: the canonical directory and the name pattern.
// Writes the message and gives false when the directory does not exist.
bool ResolveTarget(const std::string& param, std::string& directory, std::string& pattern, Output& out) {
  if (!dos::DriveMapped(DriveOf(param))) {
    out.Line(kInvalidDrive);
    return false;
  }
  if (!dos::HasWildcards(param) && CanonicalDirectory(param, directory)) {
    pattern = "*.*";
    return true;
  }
  std::string dir_part;
  SplitPath(param, dir_part, pattern);
  // A trailing "\" is kept for the root ("\", "C:\"), dropped otherwise.
  if (dir_part.size() > 1 && dir_part.back() == '\\' && dir_part[dir_part.size() - 2] != ':') dir_part.pop_back();
  if (!CanonicalDirectory(dir_part, directory)) {
    out.Line(kInvalidDirectory);
    return false;
  }
  // A name without extension means every extension: DIR LETTER lists LETTER.*;
  // a missing name before the dot means every name: DIR .TXT lists *.TXT.
  if (pattern.find('.') == std::string::npos) pattern += ".*";
  if (pattern.front() == '.') pattern.insert(0, "*");
  return true;
}

}  // namespace

int DirCommand(Interpreter&, const std::string& rest, Output& out) {
  Arguments args = ParseArguments(rest);
  DirOptions options;
  if (!ParseDirSwitches(args.switches, options, out)) return 1;
  if (args.params.size() > 1) {
    out.Line(kTooManyParameters + args.params[1]);
    return 1;
  }
  std::string directory, pattern;
  if (!ResolveTarget(args.params.empty() ? std::string() : args.params[0], directory, pattern, out)) return 1;

  DirListing listing;
  listing.drive = directory[0];
  listing.label = dos::VolumeLabel(listing.drive).Str();
  listing.serial = dos::VolumeSerial(listing.drive);
  listing.recursive = options.recursive;
  listing.style = options.style;
  if (options.recursive) {
    std::vector<std::string> path = {HostIdentity(directory)};
    ListTree(directory, pattern, options, path, listing.blocks);
  } else {
    listing.blocks.push_back(ListDirectory(directory, pattern, options));
  }
  listing.free_bytes = dos::FreeBytes(listing.drive);
  out.Write(FormatDirListing(listing));
  bool any = std::any_of(listing.blocks.begin(), listing.blocks.end(), [](const DirBlock& b) { return !b.entries.empty(); });
  return any ? 0 : 1;
}

}  // namespace vcmd
