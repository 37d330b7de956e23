/*
 * Turns the raw rest of a command into checked words, and paths into the pieces and forms the
 * commands need. Commands usually parse and check their words first, then convert a path with
 * ToText before a DOS call, since that call takes a bounded text. Renaming works on name and
 * extension separately, and error codes end up as message text. Nothing here keeps state between
 * calls.
 */
#include "vcmd/path_words.h"

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/command_line.h"
#include "vcmd/messages.h"

namespace vcmd {

namespace dos = platform::dos;

Arguments ParseArguments(std::string_view rest) {
  Arguments a;
  for (std::string& w : SplitArguments(rest)) {
    if (w[0] == '/')
      a.switches.push_back(std::move(w));
    else
      a.params.push_back(std::move(w));
  }
  return a;
}

// Only the first fault is reported, a switch before a wrong count. params[most] is the first
// surplus word: with most 1, "A B C" reports "B".
bool CheckParameters(const Arguments& args, std::size_t least, std::size_t most, Output& out) {
  if (!args.switches.empty()) {
    out.Line(kInvalidSwitch + args.switches[0]);
  } else if (args.params.size() < least) {
    out.Line(kParameterMissing);
  } else if (args.params.size() > most) {
    out.Line(kTooManyParameters + args.params[most]);
  } else {
    return true;
  }
  return false;
}

void SplitPath(std::string_view path, std::string& directory, std::string& name) {
  std::size_t cut = path.find_last_of("\\/");
  // The colon counts only when there is no slash: "C:A.TXT" is cut at 1 into "C:" and "A.TXT".
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string_view::npos) {
    directory.clear();
    name = std::string(path);
    return;
  }
  directory = std::string(path.substr(0, cut + 1));
  name = std::string(path.substr(cut + 1));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // No "\" goes after a drive colon, because "C:A.TXT" is relative to the drive's current
  // directory and "C:\A.TXT" is not. An empty directory leaves the name bare.
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  return out + std::string(name);
}

char DriveOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return dos::UpperName(path.substr(0, 1))[0];
  return dos::CurrentDrive();
}

namespace {

// One part (name or extension) of a name under one part of a pattern.
std::string ApplyPart(std::string_view source, std::string_view pattern) {
  // Positions in pattern and source run in step: "ABCD" under "?X*" keeps "A", puts "X" for "B"
  // and copies "CD". A "?" past the source's end adds nothing, and pattern text after "*" is
  // ignored.
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (p == '?') {
      if (i < source.size()) out += source[i];
      continue;
    }
    out += p;
  }
  return out;
}

// Splits a name at its last dot (no dot: no extension).
void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = name;
    ext = {};
    return;
  }
  base = name.substr(0, dot);
  ext = name.substr(dot + 1);
}

}  // namespace

std::string ApplyWildcardName(std::string_view source, std::string_view pattern) {
  std::string_view sbase, sext, pbase, pext;
  // Without this the pattern would have no extension part, and "A.TXT" would become "A".
  if (pattern == "*") pattern = "*.*";  // a lone star keeps the whole name
  SplitExtension(source, sbase, sext);
  SplitExtension(pattern, pbase, pext);
  std::string out = ApplyPart(sbase, pbase);
  std::string ext = ApplyPart(sext, pext);
  // An empty extension brings no dot, so "A.TXT" under "B" gives "B".
  if (!ext.empty()) out += "." + ext;
  return out;
}

bool ToText(std::string_view s, common::Text& text) {
  if (s.size() > common::Text::kMaxLength) return false;
  text = common::Text(s);
  return true;
}

bool CanonicalDirectory(std::string_view path, std::string& canonical) {
  common::Text text, form;
  // The output is written only on success; a path too long for a text counts as no directory.
  if (!ToText(path, text) || dos::CanonicalDirectory(text, form) != dos::kOk) return false;
  canonical = form.Str();
  return true;
}

std::string EntryName(const dos::FindData& entry) { return dos::ReachingName(entry.name.View(), entry.host_name); }

std::string ReportedName(const dos::FindData& entry) {
  return dos::IsAlias(entry.name.View(), entry.host_name) ? entry.host_name : entry.name.Str();
}

std::string ExpandDirectory(std::string_view param) {
  std::string canonical;
  // Wildcards are ruled out first, so a pattern is never looked up as a directory.
  if (dos::HasWildcards(param) || !CanonicalDirectory(param, canonical)) return std::string(param);
  return JoinPath(param, "*.*");
}

Device DeviceOf(std::string_view name) {
  std::string u = dos::UpperName(name);
  if (!u.empty() && u.back() == ':') u.pop_back();
  // Only the part before the first dot decides, so "nul.txt" is still NUL; without a dot the whole
  // name is compared.
  std::string base = u.substr(0, u.find('.'));
  if (base == "NUL") return Device::kNul;
  if (base == "CON") return Device::kCon;
  return Device::kNone;
}

const char* MessageFor(std::uint16_t dos_error) {
  switch (dos_error) {
    case dos::kFileNotFound:
    // A search that runs out of entries reads the same to the user as a missing file.
    case dos::kNoMoreFiles:
      return kFileNotFound;
    case dos::kPathNotFound:
      return kPathNotFound;
    case dos::kAccessDenied:
    case dos::kWriteProtected:
      return kAccessDenied;
    case dos::kInvalidDrive:
      return kInvalidDrive;
    case dos::kDiskFull:
      return kDiskFull;
    case dos::kFileExists:
      return kDuplicateOrNotFound;
    case dos::kGeneralFailure:
      return kGeneralFailure;
    default:
      return kAccessDenied;
  }
}

}  // namespace vcmd
