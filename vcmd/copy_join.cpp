#include "vcmd/copy_join.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/dir_format.h"
#include "vcmd/messages.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kChunk = 4096;
constexpr int kCountColumns = 9;
constexpr int kTemporaryNames = 100;
constexpr std::uint8_t kFilesOnly = 0;
constexpr std::uint8_t kAnyEntry = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;

// The sources and the destination of a joining COPY, as typed.
struct JoinRequest {
  std::vector<std::string> sources;
  std::string destination;  // empty: the first source
  bool extra = false;       // a parameter after the destination
  std::string extra_param;
};

// Splits the parameters at "+": the sources, then at most one destination.
JoinRequest ParseJoin(const std::vector<std::string>& params) {
  JoinRequest join;
  bool more = true;  // a "+" asks for another source
  for (const std::string& p : params) {
    if (!more && p.front() != '+') {
      if (join.destination.empty()) {
        join.destination = p;
      } else if (!join.extra) {
        join.extra = true;
        join.extra_param = p;
      }
      continue;
    }
    std::size_t start = 0;
    for (std::size_t plus; (plus = p.find('+', start)) != std::string::npos; start = plus + 1) {
      if (plus > start) join.sources.push_back(p.substr(start, plus - start));
    }
    if (start < p.size()) join.sources.push_back(p.substr(start));
    more = p.back() == '+';
  }
  return join;
}

// One source file found, by its DOS path and the name it is listed under.
struct JoinSource {
  std::string path;
  std::string shown;
};

// Every file the typed sources find, in order.
std::vector<JoinSource> FindSources(const std::vector<std::string>& typed, bool& invalid_drive) {
  std::vector<JoinSource> sources;
  invalid_drive = false;
  for (const std::string& t : typed) {
    const std::string pattern = ExpandDirectory(t);
    common::Text text;
    std::vector<dos::FindData> found;
    std::uint16_t err = ToText(pattern, text) ? dos::FindAll(text, kFilesOnly, found) : kNoSuchPath;
    if (err == dos::kInvalidDrive) invalid_drive = true;
    std::string directory, name;
    SplitPath(pattern, directory, name);
    for (const dos::FindData& e : found) {
      if (e.attributes & dos::kAttrDirectory) continue;
      sources.push_back({JoinPath(directory, EntryName(e)), dos::UpperName(directory) + ReportedName(e)});
    }
  }
  return sources;
}

// The host file a DOS path names; empty when it names none.
std::string HostFileOf(const std::string& path) {
  common::Text text;
  std::string host;
  if (!ToText(path, text) || dos::ResolvePath(text, host) != dos::kOk) return {};
  return host;
}

// The file the join goes to: a named file, a file of the first source's name in a
// named directory, or a name formed by a wildcard pattern from it.
std::string DestinationPath(const JoinRequest& join, const std::vector<JoinSource>& sources) {
  if (join.destination.empty()) return sources.front().path;
  std::string canonical, directory, name, first_dir, first_name;
  SplitPath(sources.front().path, first_dir, first_name);
  if (CanonicalDirectory(join.destination, canonical)) return JoinPath(join.destination, first_name);
  SplitPath(join.destination, directory, name);
  return dos::HasWildcards(name) ? JoinPath(directory, ApplyWildcardName(first_name, name)) : join.destination;
}

// A name beside the destination that no entry has yet, for the joined file.
bool TemporaryBeside(const std::string& destination, std::string& temporary) {
  std::string directory, name;
  SplitPath(destination, directory, name);
  for (int n = 0; n < kTemporaryNames; ++n) {
    char candidate[16];
    std::snprintf(candidate, sizeof candidate, "VCJOIN%02d.$$$", n);
    temporary = JoinPath(directory, candidate);
    common::Text text;
    dos::FindData existing;
    if (ToText(temporary, text) && dos::FindFirst(text, kAnyEntry, existing) != dos::kOk) return true;
  }
  return false;
}

// Appends a source to the joined file: in ASCII mode up to its first Ctrl-Z.
std::uint16_t AppendSource(dos::File& in, bool ascii, dos::File& joined) {
  char chunk[kChunk];
  std::size_t used = 0;
  for (int c = in.ReadByte(); c >= 0 && !(ascii && c == kCtrlZ); c = in.ReadByte()) {
    chunk[used++] = static_cast<char>(c);
    if (used == kChunk) {
      if (std::uint16_t err = joined.Write(std::string_view(chunk, used))) return err;
      used = 0;
    }
  }
  return used == 0 ? std::uint16_t{dos::kOk} : joined.Write(std::string_view(chunk, used));
}

// "        1 file(s) copied"
void CopiedCount(Output& out, int count) {
  char line[48];
  std::snprintf(line, sizeof line, "%*d file(s) copied", kCountColumns, count);
  out.Line(line);
}

// Removes the unfinished joined file.
void RemoveFile(const std::string& path) {
  common::Text text;
  if (ToText(path, text)) dos::DeleteFile(text);
}

// Puts the complete joined file in the destination's place; removed tells whether
// the old destination is gone (then the joined file is all that is left of it).
std::uint16_t ReplaceDestination(const std::string& temporary, const std::string& destination, bool& removed) {
  removed = false;
  common::Text from, to;
  if (!ToText(temporary, from) || !ToText(destination, to)) return kNoSuchPath;
  dos::FindData existing;
  if (dos::FindFirst(to, kAnyEntry, existing) == dos::kOk) {
    if (std::uint16_t err = dos::DeleteFile(to)) return err;
    removed = true;
  }
  return dos::RenameFile(from, to);
}

// Writes every source into the open joined file; false (message written) when a
// write fails. joined_any tells whether a source went in.
bool WriteJoin(const std::vector<JoinSource>& sources, const std::string& destination, bool ascii,
               dos::File& joined, bool& joined_any, Output& out) {
  const std::string dest_host = HostFileOf(destination);
  joined_any = false;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The destination may be the first source (appending to it); a later source
    // that is the destination would already be overwritten, as DOS sees it.
    if (i > 0 && !dest_host.empty() && HostFileOf(sources[i].path) == dest_host) {
      out.Line(kContentLost);
      continue;
    }
    out.Line(SafeName(sources[i].shown));
    dos::File in;
    common::Text text;
    std::uint16_t err = ToText(sources[i].path, text) ? in.OpenRead(text) : kNoSuchPath;
    if (err != dos::kOk) {
      out.Line(MessageFor(err));
      continue;
    }
    if ((err = AppendSource(in, ascii, joined))) {
      out.Line(MessageFor(err));
      return false;
    }
    joined_any = true;
  }
  if (ascii) {
    if (std::uint16_t err = joined.Write(std::string_view(&kCtrlZ, 1))) {
      out.Line(MessageFor(err));
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsCopyJoin(const Arguments& args) {
  for (const std::string& p : args.params)
    if (p.find('+') != std::string::npos) return true;
  return false;
}

int CopyJoin(const Arguments& args, Output& out) {
  // /B anywhere copies every source whole and adds no Ctrl-Z; /A (the default for a
  // join) stops each source at its first Ctrl-Z and ends the file with one.
  bool ascii = true;
  for (const std::string& s : args.switches)
    if (dos::UpperName(s) == "/B") ascii = false;
  const JoinRequest join = ParseJoin(args.params);
  if (join.extra) {
    out.Line(kTooManyParameters + join.extra_param);
    return 1;
  }
  bool invalid_drive = false;
  const std::vector<JoinSource> sources = FindSources(join.sources, invalid_drive);
  if (sources.empty()) {
    out.Line(invalid_drive ? std::string(kInvalidDrive)
                           : std::string(kFileNotFound) + " - " +
                                 SafeName(dos::UpperName(join.sources.empty() ? std::string() : join.sources.front())));
    CopiedCount(out, 0);
    return 1;
  }
  const std::string destination = DestinationPath(join, sources);
  if (DeviceOf(destination) != Device::kNone) {
    out.Line(kInvalidParameter + destination);
    return 1;
  }
  std::string temporary;
  dos::File joined;
  common::Text text;
  std::uint16_t err = !TemporaryBeside(destination, temporary) ? std::uint16_t{dos::kAccessDenied}
                      : ToText(temporary, text)                 ? joined.Create(text)
                                                                : kNoSuchPath;
  if (err != dos::kOk) {
    out.Line(err == dos::kPathNotFound ? kFileCreationError : MessageFor(err));
    CopiedCount(out, 0);
    return 1;
  }
  bool joined_any = false;
  bool ok = WriteJoin(sources, destination, ascii, joined, joined_any, out);
  if (ok && (err = joined.Close()) != dos::kOk) {
    out.Line(MessageFor(err));
    ok = false;
  }
  bool removed = false;
  if (ok && joined_any && (err = ReplaceDestination(temporary, destination, removed)) != dos::kOk) {
    out.Line(MessageFor(err));
    ok = false;
  }
  if (!ok || !joined_any) {
    joined.Close();
    // Once the old destination is gone the joined file keeps its temporary name
    // rather than being lost (it may hold the destination's own content).
    if (!removed) RemoveFile(temporary);
    CopiedCount(out, 0);
    return 1;
  }
  CopiedCount(out, 1);
  return 0;
}

}  // namespace vcmd
