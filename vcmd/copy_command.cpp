// COPY: one file or many (wildcards), to a file, to a directory, to names formed
// by a wildcard pattern, or to the CON or NUL device; several sources into one
// file are joined, as DOS does.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/copy_join.h"
#include "vcmd/dir_format.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

constexpr std::uint8_t kFilesOnly = 0;
constexpr std::size_t kChunk = 4096;
constexpr int kCountColumns = 9;

enum class CopyTarget { kDirectory, kPattern, kFile, kDevice };

// Whether a switch is one COPY takes (a join reads /A and /B; otherwise they are
// ignored: a copy takes bytes as they are, verifies nothing more and overwrites
// without asking).
bool KnownCopySwitch(const std::string& s) {
  std::string u = dos::UpperName(s);
  return u == "/Y" || u == "/V" || u == "/B" || u == "/A";
}

// The name a copy of an entry gets: the name the entry is reported by.
std::string CopyName(const dos::FindData& e) { return ReportedName(e); }

// Whether two DOS paths name the same host file.
bool SameFile(const std::string& a, const std::string& b) {
  common::Text ta, tb;
  std::string ha, hb;
  if (!ToText(a, ta) || !ToText(b, tb)) return false;
  if (dos::ResolvePath(ta, ha) != dos::kOk || dos::ResolvePath(tb, hb) != dos::kOk) return false;
  return ha == hb;
}

// Opens a source file for reading.
std::uint16_t OpenSource(const std::string& source, dos::File& in) {
  common::Text path;
  return ToText(source, path) ? in.OpenRead(path) : kNoSuchPath;
}

// Appends every byte of an open source to an open destination; kOk, the
// destination's write error, or kGeneralFailure when the source could not be read
// to its end.
std::uint16_t CopyBytes(dos::File& in, dos::File& destination) {
  char chunk[kChunk];
  std::size_t used = 0;
  for (int c = in.ReadByte(); c >= 0; c = in.ReadByte()) {
    chunk[used++] = static_cast<char>(c);
    if (used == kChunk) {
      if (std::uint16_t err = destination.Write(std::string_view(chunk, used))) return err;
      used = 0;
    }
  }
  if (in.ReadFailed()) return dos::kGeneralFailure;
  if (used == 0) return dos::kOk;
  return destination.Write(std::string_view(chunk, used));
}

// Writes an open source to the console (CON) or nowhere (NUL); false when the source
// could not be read to its end.
bool CopyToDevice(dos::File& in, Device device, Output& out) {
  char chunk[kChunk];
  std::size_t used = 0;
  for (int c = in.ReadByte(); c >= 0; c = in.ReadByte()) {
    chunk[used++] = static_cast<char>(c);
    if (used == kChunk) {
      if (device == Device::kCon) out.Write(std::string_view(chunk, used));
      used = 0;
    }
  }
  if (device == Device::kCon) out.Write(std::string_view(chunk, used));
  return !in.ReadFailed();
}

// "        1 file(s) copied"
void CopiedLine(Output& out, int count) {
  char line[48];
  std::snprintf(line, sizeof line, "%*d file(s) copied", kCountColumns, count);
  out.Line(line);
}

// Creates the destination: a new file beside it that takes its place only once the
// copy is whole, so a copy that fails keeps the file it would replace. Writes the
// message when it cannot.
bool CreateDestination(const std::string& path, dos::File& file, Output& out) {
  common::Text text;
  std::uint16_t err = ToText(path, text) ? file.CreateReplacement(text) : kNoSuchPath;
  if (err == dos::kOk) return true;
  out.Line(err == dos::kPathNotFound ? kFileCreationError : MessageFor(err));
  return false;
}

// A copy that failed: the message, and what was written of it removed (a failed
// close has removed it already), so no cut copy is left and the old file stays.
void DiscardDestination(dos::File& file, std::uint16_t err, Output& out) {
  out.Line(MessageFor(err));
  file.Discard();
}

}  // namespace

int CopyCommand(Interpreter&, const std::string& rest, Output& out) {
  Arguments args = ParseArguments(rest);
  for (const std::string& s : args.switches) {
    if (!KnownCopySwitch(s)) {
      out.Line(kInvalidSwitch + s);
      return 1;
    }
  }
  if (args.params.empty()) {
    out.Line(kParameterMissing);
    return 1;
  }
  if (IsCopyJoin(args)) return CopyJoin(args, out);
  if (args.params.size() > 2) {
    out.Line(kTooManyParameters + args.params[2]);
    return 1;
  }
  const std::string source = ExpandDirectory(args.params[0]);
  const bool many = dos::HasWildcards(source);
  common::Text text;
  std::vector<dos::FindData> found;
  std::uint16_t err = ToText(source, text) ? dos::FindAll(text, kFilesOnly, found) : kNoSuchPath;
  if (err == dos::kInvalidDrive) {
    out.Line(kInvalidDrive);
    return 1;
  }
  std::erase_if(found, [](const dos::FindData& e) { return (e.attributes & dos::kAttrDirectory) != 0; });
  if (found.empty()) {
    out.Line(std::string(kFileNotFound) + " - " + SafeName(dos::UpperName(args.params[0])));
    CopiedLine(out, 0);
    return 1;
  }

  std::string src_dir, src_name, dest_dir, dest_name, canonical;
  SplitPath(source, src_dir, src_name);
  const std::string dest = args.params.size() > 1 ? args.params[1] : std::string();
  CopyTarget kind = CopyTarget::kDirectory;
  const Device device = DeviceOf(dest);
  if (device != Device::kNone) {
    kind = CopyTarget::kDevice;
  } else if (dest.empty() || CanonicalDirectory(dest, canonical)) {
    dest_dir = dest;
  } else {
    SplitPath(dest, dest_dir, dest_name);
    kind = dos::HasWildcards(dest_name) ? CopyTarget::kPattern : CopyTarget::kFile;
  }

  int copied = 0;
  dos::File joined;  // the one destination when several sources go into one file
  bool failed = false;
  for (const dos::FindData& e : found) {
    const std::string from = JoinPath(src_dir, EntryName(e));
    const bool join = kind == CopyTarget::kFile && many;
    std::string to = kind == CopyTarget::kFile ? dest
                     : kind == CopyTarget::kPattern ? JoinPath(dest_dir, ApplyWildcardName(CopyName(e), dest_name))
                                                    : JoinPath(dest_dir, CopyName(e));
    if (kind != CopyTarget::kDevice && SameFile(from, to)) {
      out.Line(join ? kContentLost : kCopiedOntoItself);
      failed = true;
      continue;
    }
    if (many) out.Line(SafeName(dos::UpperName(src_dir) + CopyName(e)));
    dos::File in;
    if (std::uint16_t open_err = OpenSource(from, in)) {
      out.Line(MessageFor(open_err));
      failed = true;
      continue;
    }
    if (kind == CopyTarget::kDevice) {
      if (CopyToDevice(in, device, out)) {
        ++copied;
      } else {
        out.Line(MessageFor(dos::kGeneralFailure));
        failed = true;
      }
      continue;
    }
    dos::File single;
    dos::File& file = join ? joined : single;
    if (!file.IsOpen() && !CreateDestination(to, file, out)) {
      failed = true;
      if (join) break;
      continue;
    }
    std::uint16_t write_err = CopyBytes(in, file);
    if (write_err == dos::kOk && !join) write_err = file.Close();
    if (write_err != dos::kOk) {
      DiscardDestination(file, write_err, out);
      CopiedLine(out, join ? 0 : copied);
      return 1;
    }
    copied = join ? 1 : copied + 1;
  }
  if (joined.IsOpen()) {
    if (std::uint16_t close_err = joined.Close()) {
      DiscardDestination(joined, close_err, out);
      CopiedLine(out, 0);
      return 1;
    }
  }
  CopiedLine(out, copied);
  return failed || copied == 0 ? 1 : 0;
}

}  // namespace vcmd
