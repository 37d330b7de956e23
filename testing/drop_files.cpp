#include "testing/drop_files.h"

namespace vorlask_testing {

namespace {

// The lines with the changes made, cut (or padded with empty lines) to count.
std::vector<std::string> Changed(std::vector<std::string> lines, const LineChanges& changes, int count) {
  for (const auto& [line, text] : changes) lines[static_cast<std::size_t>(line - 1)] = text;
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

}  // namespace

std::vector<std::string> DoorSysLines(const LineChanges& changes, int count) {
  return Changed({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "John Q Public", "Springfield, IL",
                  "555-555-1212", "555-555-1212", "", "110", "42", "12/31/25", "3600", "60", "GR", "24", "Y",
                  "1,2,3,4,5,6,7", "7", "12/31/99", "42", "Z", "0", "0", "0", "9999", "01/01/70",
                  "C:\\BBS\\MAIN\\", "C:\\BBS\\GEN\\", "Sysop", "JQP", "00:00", "Y", "Y", "Y", "7", "0",
                  "12/31/25", "10:05", "09:00", "32768", "0", "0", "0", "None", "0", "0"},
                 changes, count);
}

LineChanges DoorSysCaller(const std::string& name, int minutes, const std::string& graphics, const std::string& port) {
  return {{1, port}, {10, name}, {18, std::to_string(minutes * 60)}, {19, std::to_string(minutes)}, {20, graphics}};
}

std::vector<std::string> DorinfoLines(const LineChanges& changes, int count) {
  return Changed({"VORLASK TEST BBS", "JOHN", "SMITH", "COM1", "38400 BAUD,N,8,1", "0", "MARY", "JONES",
                  "SPRINGFIELD, IL", "1", "100", "60", "-1"},
                 changes, count);
}

std::vector<std::string> Door32Lines(int handle, const LineChanges& changes, int count) {
  return Changed({"2", std::to_string(handle), "38400", "Vorlask Test BBS v1.0", "42", "John Q Public", "Night Owl",
                  "20", "60", "1", "3"},
                 changes, count);
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string s;
  for (const std::string& line : lines) s += line + line_end;
  return s;
}

}  // namespace vorlask_testing
