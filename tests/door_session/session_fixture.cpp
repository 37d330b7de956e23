#include "tests/door_session/session_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "door/session/door_session.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "testing/drop_files.h"

namespace door_session_tests {

std::vector<std::string> exit_events;

void RecordPreviousExitProc() { exit_events.push_back("previous"); }

SessionFixture::SessionFixture() {
  saved_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_);
  std::string error;
  EXPECT_TRUE(platform::dos::InitDrives("C=" + dir_, error)) << error;
  platform::SetInterruptHandler(platform::kVideoInterrupt, [this](platform::Registers& r) {
    video_calls_.push_back(r);
    exit_events.push_back("cursor");
  });
  screen.on_bell = [this] { ++bells_; };
  door::session.ConfigFileName = "vorlask.cfg";
  exit_events.clear();
}

// The video handler and the drive map go with the fixture's process state.
SessionFixture::~SessionFixture() { std::filesystem::current_path(saved_cwd_); }

void SessionFixture::WriteFile(const std::string& relative, const std::string& contents) {
  drive_.Write(relative, contents);
}

void SessionFixture::RemoveFile(const std::string& relative) {
  // With an error code, removing a file that is not there is no failure, so tests can clear names
  // without checking.
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(dir_) / relative, ec);
}

std::string SessionFixture::Lines(const std::vector<std::string>& lines, const std::string& line_end) {
  return vorlask_testing::JoinLines(lines, line_end);
}

void SessionFixture::WriteConfig(const std::string& drop_type, const std::string& sysop) {
  WriteFile("vorlask.cfg", Lines({"Vorlask Test BBS", sysop, drop_type, "38400"}));
}

void SessionFixture::SetParams(std::initializer_list<std::string> params) {
  platform::GetMachine().params.assign(params.begin(), params.end());
}

std::string SessionFixture::PlainRow(int row) const {
  std::string raw = ScreenRow(row);
  std::string plain;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A bar with fewer than two characters after it is no complete code and stays in the text.
    if (raw[i] == '|' && i + 2 < raw.size()) {
      i += 2;
      continue;
    }
    plain.push_back(raw[i]);
  }
  return plain;
}

}  // namespace door_session_tests
