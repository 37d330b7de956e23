#include "tests/shell/shell_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "door/session/door_session.h"
#include "door/start/session_hooks.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/os/descendants.h"
#include "platform/process_state.h"
#include "shell/shell.h"

namespace shell_testing {

namespace {

constexpr std::uint32_t kBeyondInactivity = 3600;
// How long a held program's idle keyboard is looked at without a pause, and the
// pause after that.
constexpr auto kBusyLooks = std::chrono::milliseconds(50);
constexpr auto kIdleLookPause = std::chrono::milliseconds(1);

}  // namespace

std::vector<FakeChild::Run> FakeChild::runs;
std::function<void()> FakeChild::act;

std::uint16_t FakeChild::Start(const common::Text& path, const common::Text& tail, int& exit_code) {
  // Recorded before act runs, so act can already find its own run at the back of runs.
  runs.push_back({path.Str(), tail.Str()});
  if (act) act();
  exit_code = 0;
  return platform::dos::kOk;
}

bool IdleEndingKeyboard::KeyWaiting() {
  if (keys.empty() && !answers_.empty()) {
    const std::string& out = fossil_.output;
    const std::string& prompt = answers_.front().prompt;
    if (out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0) {
      Type(answers_.front().keys);
      answers_.pop_front();
    }
  }
  if (OutOfKeys()) clock_.AdvanceSeconds(kBeyondInactivity);
  if (paused_) {
    paused_ = false;
    return false;
  }
  return !keys.empty();
}

bool IdleEndingKeyboard::OutOfKeys() {
  if (!keys.empty() || !fossil_.input.empty()) {
    idle_ = false;
    return false;
  }
  if (platform::State().running_program.pid < 0) {
    idle_ = false;  // the next program's wait is timed from its own first idle look
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!idle_) {
    idle_ = true;
    idle_since_ = now;
  }
  const auto idle_for = now - idle_since_;
  if (idle_for >= program_grace) return true;
  // A wait that goes on sleeps between looks, as the door's idle release would, so
  // that the fake driver's record of calls stays small.
  if (idle_for >= kBusyLooks) std::this_thread::sleep_for(kIdleLookPause);
  return false;
}

std::uint8_t IdleEndingKeyboard::ReadKey() {
  if (keys.empty()) return 0;
  std::uint8_t k = keys.front();
  keys.pop_front();
  // A 0 byte starts an extended key, so no pause follows it and its scan code is waiting at the
  // very next look.
  paused_ = one_at_a_time && k != 0;
  return k;
}

ShellFixture::ShellFixture() : keys(clock, fossil) {
  platform::GetMachine().keyboard = &keys;
  for (auto& slot : shell::state.CommandHistory) slot.Clear();
  shell::state.RunProgram = nullptr;
  FakeChild::runs.clear();
  FakeChild::act = nullptr;
  saved_cwd_ = fs::current_path();
  if (auto comspec = platform::FindEnv("COMSPEC")) {
    had_comspec_ = true;
    saved_comspec_ = *comspec;
  }
  fs::current_path(c_root);
  std::string error;
  EXPECT_TRUE(platform::dos::InitDrives("C=" + c_root.string() + ";D=" + d_root.string(), error)) << error;
  StartLocalAnsiSession();
  door::InstallKeyHooks();  // the chat and the status line in the key wait, as in a session
}

ShellFixture::~ShellFixture() {
  platform::dos::EndProgram();
  platform::os::EndDescendants(0);
  shell::state.RunProgram = nullptr;
  FakeChild::act = nullptr;
  fs::current_path(saved_cwd_);
  if (had_comspec_) {
    platform::SetEnv("COMSPEC", saved_comspec_);
  } else {
    unsetenv("COMSPEC");
  }
}

void ShellFixture::StartRemotePlainSession() {
  StartRemoteAnsiSession();
  // Has to follow the ANSI start, which sets both of these fields itself.
  door::session.AnsiEnabled = false;
  door::session.GraphicsMode = 1;
}

std::string ShellFixture::TakeCallerOutput() {
  std::string out = fossil.output;
  fossil.output.clear();
  return out;
}

std::string ShellFixture::CurrentDosDirectory() { return platform::dos::CurrentDirectory().Str(); }

void ShellFixture::WriteHostFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::string ShellFixture::ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path ShellFixture::WriteScript(const std::string& name, const std::string& body) const {
  fs::path path = scratch / name;
  WriteHostFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

void ShellFixture::UseFakeChild() { shell::state.RunProgram = &FakeChild::Start; }

bool ShellFixture::ProcessesLeft() { return !platform::os::Descendants().empty(); }

int ShellFixture::RowsShowing(const std::string& text) const {
  int rows = 0;
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    if (ScreenRow(row).find(text) != std::string::npos) ++rows;
  }
  return rows;
}

void ShellFixture::SetComspec(const std::string& value) { platform::SetEnv("COMSPEC", value); }

}  // namespace shell_testing
