// DEL/ERASE and REN/RENAME, both with DOS wildcards.
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/delete_confirm.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

constexpr std::uint8_t kFilesOnly = 0;  // find-first without hidden, system or directories
constexpr std::uint8_t kFilesAndDirectories = dos::kAttrDirectory;

// Whether a found entry is "." or "..".
bool IsDotEntry(const dos::FindData& e) { return e.name == "." || e.name == ".."; }

}  // namespace

int DeleteCommand(Interpreter& in, const std::string& rest, Output& out) {
  const Arguments args = ParseArguments(rest);
  if (!CheckParameters(args, 1, 1, out)) return 1;
  const std::string pattern = ExpandDirectory(args.params[0]);
  common::Text text;
  std::vector<dos::FindData> found;
  std::uint16_t err = ToText(pattern, text) ? dos::FindAll(text, kFilesOnly, found) : kNoSuchPath;
  if (err == dos::kInvalidDrive) {
    out.Line(kInvalidDrive);
    return 1;
  }
  // Every file of a directory goes only when the user says yes; nothing is deleted
  // on N or at the end of the input.
  if (DeletesEveryFile(pattern) && !ConfirmDeleteAll(in, out)) return 1;
  std::string directory, name;
  SplitPath(pattern, directory, name);
  bool any = false, failed = false;
  for (const dos::FindData& e : found) {
    if (e.attributes & dos::kAttrDirectory) continue;
    any = true;
    common::Text path;
    std::uint16_t e_err = ToText(JoinPath(directory, EntryName(e)), path) ? dos::DeleteFile(path) : kNoSuchPath;
    if (e_err != dos::kOk) {
      out.Line(MessageFor(e_err));
      failed = true;
    }
  }
  if (!any) {
    out.Line(kFileNotFound);
    return 1;
  }
  return failed ? 1 : 0;
}

int RenameCommand(Interpreter&, const std::string& rest, Output& out) {
  const Arguments args = ParseArguments(rest);
  if (!CheckParameters(args, 2, 2, out)) return 1;
  const std::string& source = args.params[0];
  const std::string& target = args.params[1];
  // The new name is a name only: REN renames in place, it does not move.
  if (target.find_first_of("\\/:") != std::string::npos) {
    out.Line(kInvalidParameter + target);
    return 1;
  }
  common::Text text;
  std::vector<dos::FindData> found;
  std::uint16_t err = ToText(source, text) ? dos::FindAll(text, kFilesAndDirectories, found) : kNoSuchPath;
  if (err == dos::kInvalidDrive) {
    out.Line(kInvalidDrive);
    return 1;
  }
  std::string directory, name;
  SplitPath(source, directory, name);
  bool renamed = false, failed = false;
  for (const dos::FindData& e : found) {
    if (IsDotEntry(e)) continue;
    // A long host name keeps its long form under the pattern; an 8.3 one its DOS form.
    std::string base = ReportedName(e);
    std::string new_name = ApplyWildcardName(base, target);
    common::Text from, to;
    dos::FindData existing;
    bool ok = ToText(JoinPath(directory, EntryName(e)), from) && ToText(JoinPath(directory, new_name), to) &&
              !new_name.empty() && !dos::HasWildcards(new_name);
    // An existing entry of the new name is a duplicate, unless it is this entry
    // under another case.
    if (ok && dos::FindFirst(to, kFilesAndDirectories | dos::kAttrHidden | dos::kAttrSystem, existing) == dos::kOk &&
        existing.host_name != e.host_name)
      ok = false;
    if (ok && dos::RenameFile(from, to) == dos::kOk) {
      renamed = true;
    } else {
      failed = true;
    }
  }
  if (!renamed || failed) {
    out.Line(kDuplicateOrNotFound);
    return 1;
  }
  return 0;
}

}  // namespace vcmd
