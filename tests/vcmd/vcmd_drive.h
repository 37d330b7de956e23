// Test support for the interpreter: a temporary directory mapped as drive C, and a
// run of the built vcmd binary on it.
#pragma once

#include <string>

#include "testing/temp_drive.h"

namespace vcmd_test {

// A temporary directory, removed with its contents at the end; the process works
// in it while the object lives.
class TempDrive : public vorlask_testing::TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::string& root() const { return RootName(); }

 private:
  std::string previous_cwd_;
};

struct RunResult {
  int code = -1;
  std::string out;  // standard output and standard error
};

// Runs "vcmd /c LINE" (the line's blank-separated words as separate arguments, as
// the door passes them) in the drive's root with VORLASK_DRIVES=C=root; env holds
// further "NAME=value" settings separated by blanks.
RunResult RunVcmd(const TempDrive& drive, const std::string& line, const std::string& env = "");

// Runs "vcmd /c LINE" like RunVcmd, its standard input a pipe that carries input
// and then ends.
RunResult RunVcmdWithInput(const TempDrive& drive, const std::string& line, const std::string& input);

// Runs vcmd without /c in the drive's root, its standard input the file at
// input (relative to the root).
RunResult RunVcmdInteractive(const TempDrive& drive, const std::string& input);

// Runs "vcmd /c LINE" like RunVcmd under a file-size limit (RLIMIT_FSIZE, in bytes)
// with SIGXFSZ ignored, so a write past the limit fails as on a full disk.
RunResult RunVcmdLimited(const TempDrive& drive, const std::string& line, unsigned long file_size_limit);

// Starts "vcmd /c LINE" like RunVcmd without waiting; the process id. stdout_fd and
// stderr_fd, when given, become its standard output and error.
int StartVcmd(const TempDrive& drive, const std::string& line, int stdout_fd = -1, int stderr_fd = -1);

// Runs "vcmd /c LINE" like RunVcmd under strace, which writes the system calls
// named in calls (strace's -e trace= list) into trace_file.
RunResult RunVcmdTraced(const TempDrive& drive, const std::string& line, const std::string& calls,
                        const std::string& trace_file);

// Whether strace can trace a program here (it is installed and ptrace allowed).
bool StraceWorks();

}  // namespace vcmd_test
