// The door fixture on a temporary drive C: drop files and the configuration file are
// written there, the command line is set per test, and the video interrupt records
// the cursor-shape calls.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "testing/temp_drive.h"
#include "tests/support/door_fixture.h"

namespace door_session_tests {

class SessionFixture : public testing_support::DoorFixture {
 protected:
  SessionFixture();
  ~SessionFixture() override;

  // Writes a file below the drive's root (host name as given, "/" between folders).
  void WriteFile(const std::string& relative, const std::string& contents);
  void RemoveFile(const std::string& relative);
  // The lines joined, each followed by line_end.
  static std::string Lines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");
  // A valid configuration file "vorlask.cfg" naming the drop file type.
  void WriteConfig(const std::string& drop_type, const std::string& sysop = "JOHN SMITH");
  void SetParams(std::initializer_list<std::string> params);
  // Screen row text with every pipe code ("|" and two characters) taken out, so a
  // prompt reads the same whether or not the codes were interpreted.
  std::string PlainRow(int row) const;

  vorlask_testing::TempDrive drive_{"vorlask_session"};
  std::string dir_ = drive_.RootName();           // host directory that is drive C:
  std::vector<platform::Registers> video_calls_;  // interrupt 10h calls
  int bells_ = 0;

 private:
  std::string saved_cwd_;
};

// The exit procedure calls seen in order, for the chain's order.
extern std::vector<std::string> exit_events;
void RecordPreviousExitProc();

}  // namespace door_session_tests
