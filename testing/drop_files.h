// The BBS's drop files as their writers produce them, for the tests, the fuzz seeds
// and the benchmarks: DOOR.SYS, DORINFOn.DEF and DOOR32.SYS as lines, each a full
// file of a remote caller on COM1 in which single lines (counted from 1) may be
// replaced and which may be cut short, and the lines joined into a DOS text file.
// Free of GoogleTest and of the door's own code.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vorlask_testing {

// Lines to put in place of a file's own, by line number from 1.
using LineChanges = std::map<int, std::string>;

// A 52-line DOOR.SYS: COM1 at 38400, "John Q Public", 60 minutes left, ANSI (GR),
// 24 screen rows; cut to count lines.
std::vector<std::string> DoorSysLines(const LineChanges& changes = {}, int count = 52);
// The lines of DoorSysLines that make it a given caller's: the name (line 10), the
// minutes left (line 19, and line 18 in seconds), graphics (line 20) and port (line 1).
LineChanges DoorSysCaller(const std::string& name, int minutes, const std::string& graphics = "GR",
                          const std::string& port = "COM1:");
// A 13-line DORINFO1.DEF: COM1 at 38400 baud, caller MARY JONES, ANSI, 60 minutes.
std::vector<std::string> DorinfoLines(const LineChanges& changes = {}, int count = 13);
// An 11-line DOOR32.SYS for a telnet caller on the inherited handle: 38400,
// "John Q Public", 60 minutes, ANSI, node 3.
std::vector<std::string> Door32Lines(int handle, const LineChanges& changes = {}, int count = 11);

// The lines joined, each followed by line_end (CR LF, as DOS writes them).
std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");

}  // namespace vorlask_testing
