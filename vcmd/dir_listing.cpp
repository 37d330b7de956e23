// DIR: reads the folder (with /S every folder below it too, depth first), filters
// its entries by attribute, sorts them and writes them through the listing
// formatter, each folder's block handed on before the next folder is read.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/folder_read.h"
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

// Which facts of the entries the listing needs: the bare style shows names alone,
// so unless a filter asks for the read-only bit or the order for sizes or times,
// the types the directory read gives are enough.
dos::EntryFacts FactsWanted(const DirOptions& o) {
  const bool read_only = ((o.required | o.forbidden) & dos::kAttrReadOnly) != 0;
  const bool by_facts = o.order.find_first_of("SD") != std::string::npos;
  return o.style == DirStyle::kBare && !read_only && !by_facts ? dos::EntryFacts::kKindOnly : dos::EntryFacts::kAll;
}

// A walk of DIR: what it lists and how, what it has shown and where it writes.
struct DirWalk {
  const DirOptions& options;
  std::string pattern;
  dos::EntryFacts facts = dos::EntryFacts::kAll;
  DirHeading heading;
  DirTally tally;
  Output& out;
  // The real names of the folders from the starting one down to the one being
  // read, which are not entered again.
  std::vector<std::vector<std::string>> path;
};

// Whether the walk is to end: a reader that has gone (a closed pipe), a hang-up or
// a termination request. A tree can take minutes, and nobody waits for the rest.
bool WalkEnds(const DirWalk& w) {
  return w.out.Failed() || platform::HangupSignalled() || platform::TerminateSignalled();
}

// The listed entries of one folder's contents, filtered and sorted.
DirBlock BlockOf(const DirWalk& w, const std::string& directory, std::vector<dos::FindData>& found) {
  DirBlock block;
  block.directory = directory;
  std::erase_if(found, [&w](const dos::FindData& e) { return !Wanted(e, w.options); });
  if (!w.options.order.empty()) SortEntries(found, w.options.order);
  block.entries.reserve(found.size());
  for (const dos::FindData& e : found) {
    DirEntry d;
    d.dos_name = e.name.Str();
    d.host_name = e.host_name;
    d.directory = (e.attributes & dos::kAttrDirectory) != 0;
    d.size = e.size;
    if (w.options.style != DirStyle::kBare) d.stamp = StampOf(e.modified);
    block.entries.push_back(std::move(d));
  }
  return block;
}

// Reads one folder, writes its block and hands the block on to the reader at once;
// contents keeps the folder's own facts and its subfolders. known as for ReadFolder.
void ListFolder(DirWalk& w, const std::string& directory, const dos::Location& at, const dos::KnownFacts& known,
                dos::FolderContents& contents) {
  if (dos::ReadFolder(at, w.pattern, kEveryEntry, w.facts, known, contents) != dos::kOk) return;
  WriteDirBlock(w.heading, BlockOf(w, directory, contents.matches), w.tally, w.out);
  contents.matches = {};
  w.out.PartDone();
}

// Lists a folder and, depth first, every folder below it, each block written before
// the next folder is read, so only one folder's entries are held at a time.
void ListTree(DirWalk& w, const std::string& directory, const dos::Location& at, const dos::KnownFacts& known) {
  dos::FolderContents contents;
  ListFolder(w, directory, at, known, contents);
  if (w.path.size() > kMaxDepth) return;
  const dos::FindData self = contents.self;
  const std::vector<dos::Subfolder> subfolders = std::move(contents.subfolders);
  for (const dos::Subfolder& sub : subfolders) {
    if (WalkEnds(w)) break;
    if (std::find(w.path.begin(), w.path.end(), sub.at.real) != w.path.end()) continue;
    w.path.push_back(sub.at.real);
    ListTree(w, JoinPath(directory, sub.dos_name), sub.at, {sub.facts_known ? &sub.facts : nullptr, &self});
    w.path.pop_back();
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

  DirWalk walk{options, pattern, FactsWanted(options), {}, {}, out, {}};
  walk.heading.drive = directory[0];
  walk.heading.label = dos::VolumeLabel(walk.heading.drive).Str();
  walk.heading.serial = dos::VolumeSerial(walk.heading.drive);
  walk.heading.recursive = options.recursive;
  walk.heading.style = options.style;
  common::Text text;
  dos::Location start;
  if (ToText(directory, text) && dos::LocateDirectory(text, start) == dos::kOk) {
    if (options.recursive) {
      walk.path.push_back(start.real);
      ListTree(walk, directory, start, {});
    } else {
      dos::FolderContents contents;
      ListFolder(walk, directory, start, {}, contents);
    }
  }
  if (out.Failed()) return 1;  // the reader has gone: nothing more to say
  WriteDirEnd(walk.heading, directory, dos::FreeBytes(walk.heading.drive), walk.tally, out);
  return walk.tally.blocks_shown > 0 ? 0 : 1;
}

}  // namespace vcmd
