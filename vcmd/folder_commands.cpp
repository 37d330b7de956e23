// CD/CHDIR, MD/MKDIR and RD/RMDIR.
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/internal_commands.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;

namespace {

// Checks that a command got no switch and at most one parameter (at least one
// when least is 1), writing the message when it did not; the parameter (or empty)
// in param.
bool OneParameter(const std::string& rest, std::size_t least, Output& out, std::string& param) {
  const Arguments args = ParseArguments(rest);
  if (!CheckParameters(args, least, 1, out)) return false;
  param = args.params.empty() ? std::string() : args.params[0];
  return true;
}

// A parameter that is exactly a drive ("D:").
bool IsDriveOnly(const std::string& p) { return p.size() == 2 && p[1] == ':'; }

}  // namespace

int ChangeDirCommand(Interpreter&, const std::string& rest, Output& out) {
  std::string param;
  if (!OneParameter(rest, 0, out, param)) return 1;
  if (param.empty() || IsDriveOnly(param)) {
    char drive = DriveOf(param);
    if (!dos::DriveMapped(drive)) {
      out.Line(kInvalidDrive);
      return 1;
    }
    out.Line(dos::SafeName(dos::CurrentDirectoryOf(drive).View()));
    return 0;
  }
  common::Text path;
  std::uint16_t err = ToText(param, path) ? dos::SetCurrentDirectory(path) : kNoSuchPath;
  if (err == dos::kOk) return 0;
  out.Line(err == dos::kInvalidDrive ? kInvalidDrive : kInvalidDirectory);
  return 1;
}

int MakeDirCommand(Interpreter&, const std::string& rest, Output& out) {
  std::string param;
  if (!OneParameter(rest, 1, out, param)) return 1;
  common::Text path;
  std::uint16_t err = ToText(param, path) ? dos::MakeDirectory(path) : kNoSuchPath;
  if (err == dos::kOk) return 0;
  out.Line(err == dos::kInvalidDrive ? kInvalidDrive : kUnableToCreateDirectory);
  return 1;
}

int RemoveDirCommand(Interpreter&, const std::string& rest, Output& out) {
  std::string param;
  if (!OneParameter(rest, 1, out, param)) return 1;
  common::Text path;
  std::uint16_t err = ToText(param, path) ? dos::RemoveDirectory(path) : kNoSuchPath;
  if (err == dos::kOk) return 0;
  if (err == dos::kInvalidDrive) {
    out.Line(kInvalidDrive);
  } else if (err == dos::kCurrentDirectory) {
    out.Line(kRemoveCurrent + dos::UpperName(param));
  } else {
    out.Line(kCannotRemoveDirectory);
    out.Line(kCannotRemoveDirectory2);
  }
  return 1;
}

}  // namespace vcmd
