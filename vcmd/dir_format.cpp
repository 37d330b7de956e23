#include "vcmd/dir_format.h"

#include <cstdio>
#include <ctime>

namespace vcmd {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kNameColumns = 8;
constexpr std::size_t kExtColumns = 3;
constexpr std::size_t kSizeColumns = 13;  // columns 14 to 26
constexpr std::size_t kCountColumns = 9;
constexpr std::size_t kBytesColumns = 15;
constexpr std::size_t kFreeColumns = 32;
constexpr std::size_t kWideField = 16;
constexpr std::size_t kWidePerLine = 5;

// s padded with blanks on the right to width (a longer s stays whole).
std::string PadRight(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// s padded with blanks on the left to width.
std::string PadLeft(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Two digits with a leading zero; a negative value (a host time before the year 0)
// is taken modulo 100 as well, so the date keeps its columns.
std::string TwoDigits(int value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", (value % 100 + 100) % 100);
  return buf;
}

// The name and extension parts of a DOS name; "." and ".." have no extension.
void SplitDosName(const std::string& dos_name, std::string& name, std::string& ext) {
  std::size_t dot = dos_name.rfind('.');
  if (dos_name == "." || dos_name == ".." || dot == std::string::npos || dot == 0) {
    name = dos_name;
    ext.clear();
    return;
  }
  name = dos_name.substr(0, dot);
  ext = dos_name.substr(dot + 1);
}

// "MM-DD-YY  hh:mmx" with the hour right-aligned in two columns.
std::string FormatStamp(const DosStamp& s) {
  int hour12 = s.hour % 12 == 0 ? 12 : s.hour % 12;
  std::string hour = PadLeft(std::to_string(hour12), 2);
  return TwoDigits(s.month) + "-" + TwoDigits(s.day) + "-" + TwoDigits(s.year) + "  " + hour + ":" +
         TwoDigits(s.minute) + (s.hour < 12 ? "a" : "p");
}

// One entry in the long style.
std::string LongLine(const DirEntry& e) {
  std::string name, ext;
  SplitDosName(SafeDosName(e.dos_name), name, ext);
  std::string line = PadRight(name, kNameColumns) + " " + PadRight(ext, kExtColumns) + " ";
  line += e.directory ? PadRight("<DIR>", kSizeColumns) : PadLeft(GroupThousands(e.size), kSizeColumns);
  line += " " + FormatStamp(e.stamp);
  if (IsAlias(e)) line += " " + SafeName(e.host_name);
  return line + kLineEnd;
}

// The wide style's rows: five 16-column fields a line, the last field unpadded so
// that no line reaches the 80th column.
std::string WideRows(const std::vector<DirEntry>& entries) {
  std::string out, line;
  std::size_t in_line = 0;
  for (const DirEntry& e : entries) {
    std::string field = SafeDosName(e.dos_name);
    if (e.directory) field = "[" + field + "]";
    if (in_line > 0) line = PadRight(line, in_line * kWideField);
    line += field;
    if (++in_line == kWidePerLine) {
      out += line + kLineEnd;
      line.clear();
      in_line = 0;
    }
  }
  if (in_line > 0) out += line + kLineEnd;
  return out;
}

// The bare style: one name a line, "." and ".." left out; full paths with /S.
std::string BareRows(const DirBlock& block, bool recursive) {
  std::string out;
  for (const DirEntry& e : block.entries) {
    if (e.dos_name == "." || e.dos_name == "..") continue;
    std::string name = IsAlias(e) ? SafeName(e.host_name) : SafeDosName(e.dos_name);
    if (recursive) {
      std::string dir = SafeName(block.directory);
      if (dir.empty() || dir.back() != '\\') dir += '\\';
      name = dir + name;
    }
    out += name + kLineEnd;
  }
  return out;
}

// "        3 file(s)         54,645 bytes"
std::string CountLine(std::uint64_t count, std::uint64_t bytes) {
  return PadLeft(std::to_string(count), kCountColumns) + " file(s)" + PadLeft(GroupThousands(bytes), kBytesColumns) +
         " bytes" + kLineEnd;
}

// The empty line, volume, serial number and first directory lines.
std::string Header(const DirHeading& l, const std::string& directory) {
  std::string out = kLineEnd;
  out += std::string(" Volume in drive ") + l.drive;
  out += l.label.empty() ? " has no label" : " is " + SafeName(l.label);
  out += kLineEnd;
  char serial[16];
  std::snprintf(serial, sizeof serial, "%04X-%04X", static_cast<unsigned>(l.serial >> 16),
                static_cast<unsigned>(l.serial & 0xFFFF));
  out += std::string(" Volume Serial Number is ") + serial + kLineEnd;
  out += " Directory of " + SafeName(directory) + kLineEnd + kLineEnd;
  return out;
}

// The bytes the files (not the directories) of a block take.
std::uint64_t FileBytes(const DirBlock& block) {
  std::uint64_t bytes = 0;
  for (const DirEntry& e : block.entries)
    if (!e.directory) bytes += e.size;
  return bytes;
}

}  // namespace

DosStamp StampOf(std::int64_t modified) {
  const std::time_t t = static_cast<std::time_t>(modified);
  DosStamp s;
  // localtime_r loads the time zone at its first call and keeps it, where
  // localtime looks at the zone file again for every entry.
  std::tm tm {};
  if (localtime_r(&t, &tm) != nullptr) {
    s.year = tm.tm_year + 1900;
    s.month = tm.tm_mon + 1;
    s.day = tm.tm_mday;
    s.hour = tm.tm_hour;
    s.minute = tm.tm_min;
  }
  return s;
}

std::string GroupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

bool IsAlias(const DirEntry& entry) { return platform::dos::IsAlias(entry.dos_name, entry.host_name); }

void WriteDirBlock(const DirHeading& l, const DirBlock& block, DirTally& tally, Output& out) {
  if (block.entries.empty()) return;
  if (l.style == DirStyle::kBare) {
    out.Write(BareRows(block, l.recursive));
    ++tally.blocks_shown;
    return;
  }
  if (tally.blocks_shown == 0) {
    out.Write(Header(l, block.directory));
  } else {
    out.Write(std::string(kLineEnd) + " Directory of " + SafeName(block.directory) + kLineEnd + kLineEnd);
  }
  ++tally.blocks_shown;
  if (l.style == DirStyle::kWide) {
    out.Write(WideRows(block.entries));
  } else {
    for (const DirEntry& e : block.entries) out.Write(LongLine(e));
  }
  const std::uint64_t bytes = FileBytes(block);
  out.Write(CountLine(block.entries.size(), bytes));
  tally.files += block.entries.size();
  tally.bytes += bytes;
}

void WriteDirEnd(const DirHeading& l, const std::string& first_directory, std::uint64_t free_bytes,
                 const DirTally& tally, Output& out) {
  if (tally.blocks_shown == 0) {
    if (l.style != DirStyle::kBare) out.Write(Header(l, first_directory));
    out.Write(std::string("File not found") + kLineEnd);
    return;
  }
  if (l.style == DirStyle::kBare) return;
  if (l.recursive) {
    out.Write(std::string(kLineEnd) + "Total files listed:" + kLineEnd);
    out.Write(CountLine(tally.files, tally.bytes));
  }
  out.Write(PadLeft(GroupThousands(free_bytes), kFreeColumns) + " bytes free" + kLineEnd);
}

std::string FormatDirListing(const DirListing& l) {
  StringOutput out;
  DirTally tally;
  for (const DirBlock& block : l.blocks) WriteDirBlock(l, block, tally, out);
  WriteDirEnd(l, l.blocks.empty() ? std::string() : l.blocks.front().directory, l.free_bytes, tally, out);
  return out.Str();
}

}  // namespace vcmd
