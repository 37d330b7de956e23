// Helpers over the words and paths the internal commands are given: switches,
// splitting a path into its directory and last name, DOS-style renaming through a
// wildcard pattern, devices, and the message for a DOS error. The rules for DOS
// names themselves (case, wildcards, aliases) are the DOS layer's, in
// platform/dos/dos_names.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/output.h"

namespace vcmd {

// The DOS errors a command gives itself, as plain codes (the platform's calls
// return codes, not the enumeration).
inline constexpr std::uint16_t kNoSuchFile = platform::dos::kFileNotFound;
inline constexpr std::uint16_t kNoSuchPath = platform::dos::kPathNotFound;

// An internal command's words, switches ("/W", as typed) apart from parameters.
struct Arguments {
  std::vector<std::string> params;
  std::vector<std::string> switches;
};
Arguments ParseArguments(std::string_view rest);
// Checks a command's words against what it takes: no switch, and from least to
// most parameters; false after writing DOS's message for the first fault.
bool CheckParameters(const Arguments& args, std::size_t least, std::size_t most, Output& out);

// Splits a DOS path after its last "\", "/" or drive colon: "C:\A\B.TXT" gives
// "C:\A\" and "B.TXT"; "B.TXT" gives "" and "B.TXT".
void SplitPath(std::string_view path, std::string& directory, std::string& name);

// Joins a directory and a name with one "\".
std::string JoinPath(std::string_view directory, std::string_view name);

// The drive letter a path names ("D:..." gives 'D'), else the current drive.
char DriveOf(std::string_view path);

// The name a source name gets under a DOS wildcard pattern, as REN and COPY form
// it: "?" keeps the source's character at that place, "*" the rest of the source's
// name or extension part; other characters replace it. ("*.BAK" on "A.TXT" gives
// "A.BAK".)
std::string ApplyWildcardName(std::string_view source, std::string_view pattern);

// The DOS path as a text for the platform's calls; false when it is longer than a
// text holds (no DOS path is).
bool ToText(std::string_view s, common::Text& text);

// The canonical form of a directory path ("C:\DOORS", upper case), as the DOS
// layer's CanonicalDirectory gives it; false when it is no directory.
bool CanonicalDirectory(std::string_view path, std::string& canonical);

// The name that reaches a found entry again inside its directory (the DOS
// layer's ReachingName).
std::string EntryName(const platform::dos::FindData& entry);
// The name a found entry is reported by: its DOS name, or its host name when the
// DOS name is only an alias of it.
std::string ReportedName(const platform::dos::FindData& entry);

// A parameter that names an existing directory stands for every file in it
// ("DEL DOCS" is "DEL DOCS\*.*"); any other parameter stays as it is.
std::string ExpandDirectory(std::string_view param);

// The devices a file name may stand for ("NUL", "CON:", "nul.txt").
enum class Device { kNone, kNul, kCon };
Device DeviceOf(std::string_view name);

// The DOS message for an error code from the platform's file operations.
const char* MessageFor(std::uint16_t dos_error);

}  // namespace vcmd
