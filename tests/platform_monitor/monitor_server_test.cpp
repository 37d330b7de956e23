// The node's side in process, on the manual clock: a reader that stops reading skips
// frames and is dropped once its backlog has not drained for the stall limit, while
// a reader that reads gets the latest screen; the typist's keys come out whole; a
// reader is served only once its first message is the key beside the socket; the
// end tells every reader and removes the socket and its key.
#include "platform/monitor/monitor_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"
#include "platform/monitor/monitor_key.h"
#include "platform/monitor/monitor_protocol.h"
#include "platform/monitor/socket_path.h"
#include "platform/process_state.h"

namespace {

namespace monitor = platform::monitor;

// Reads what waits on fd into decoded messages; false when the node has closed it.
bool ReadMessages(int fd, monitor::Decoder& decoder, std::vector<std::pair<monitor::MessageType, std::string>>& out) {
  std::uint8_t b[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return true;
    const ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) return false;
    std::size_t used = 0;
    while (used < static_cast<std::size_t>(n)) {
      used += decoder.Feed(b + used, static_cast<std::size_t>(n) - used);
      if (!decoder.Ready()) continue;
      out.emplace_back(decoder.Type(), std::string(decoder.Payload()));
      decoder.Take();
    }
  }
}

void Send(int fd, monitor::MessageType type, std::string_view payload = {}) {
  std::string out;
  monitor::AppendMessage(out, type, payload);
  ASSERT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
}

class MonitorServer : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vorlask-server-test-XXXXXX";
    folder = mkdtemp(name);
    path = folder + "/node2.sock";
    setenv("VORLASK_MONITOR", path.c_str(), 1);
    platform::GetMachine().screen = &screen;
    platform::GetMachine().clock = &clock;
    monitor::AllowServing();
    monitor::ServeNode(2);
    ASSERT_EQ(access(path.c_str(), F_OK), 0);
  }
  void TearDown() override {
    unsetenv("VORLASK_MONITOR");
    std::filesystem::remove_all(folder);
  }
  // A reader that has sent the node's key, as the monitor does first.
  int Connect() {
    const int fd = monitor::ConnectTo(path);
    std::string key;
    EXPECT_TRUE(monitor::ReadKeyFile(monitor::KeyPathFor(path), key));
    Send(fd, monitor::MessageType::kProof, key);
    return fd;
  }
  int Attach(int receive_buffer = 0) {
    const int fd = Connect();
    if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    Send(fd, monitor::MessageType::kAttach);
    monitor::Service();
    return fd;
  }

  platform::ScopedProcessState state;
  platform::TextScreen screen;
  platform::ManualClock clock;
  std::string folder;
  std::string path;
};

TEST_F(MonitorServer, AReaderThatStopsReadingIsDroppedWhileAReadingOneGetsTheLatestScreen) {
  const int reading = Attach();
  const int stuck = Attach(2048);
  monitor::Decoder decoder;
  std::vector<std::pair<monitor::MessageType, std::string>> got;
  for (int frame = 0; frame < 200; ++frame) {
    screen.Write("frame " + std::to_string(frame) + "\r\n");
    clock.AdvanceMs(monitor::kFrameIntervalMs);
    monitor::Service();
    ASSERT_TRUE(ReadMessages(reading, decoder, got));
  }
  clock.AdvanceMs(monitor::kStallLimitMs + 1);
  screen.Write("last");
  monitor::Service();
  ASSERT_TRUE(ReadMessages(reading, decoder, got));
  monitor::ScreenImage image;
  ASSERT_EQ(got.back().first, monitor::MessageType::kScreen);
  ASSERT_TRUE(monitor::ParseScreen(got.back().second, image));
  EXPECT_EQ(image.video[screen.ScreenCursorRow() * 160 - 160], 'l') << "the latest screen";
  // The stuck reader's connection is closed: draining it ends in its end of file.
  monitor::Decoder stuck_decoder;
  std::vector<std::pair<monitor::MessageType, std::string>> stuck_got;
  bool open = true;
  for (int i = 0; i < 100 && open; ++i) open = ReadMessages(stuck, stuck_decoder, stuck_got);
  EXPECT_FALSE(open);
  close(stuck);
  close(reading);
}

TEST_F(MonitorServer, TheTypistsKeysComeOutWholeAndTheEndRemovesTheSocket) {
  const int typist = Attach();
  const int watcher = Attach();
  Send(watcher, monitor::MessageType::kKeys, "w");
  Send(typist, monitor::MessageType::kKeys,
       std::string("\0\x23"
                   "a",
                   3));
  monitor::Service();
  std::string keys;
  while (monitor::KeyWaiting()) keys += static_cast<char>(monitor::TakeKey());
  EXPECT_EQ(keys, std::string("\0\x23"
                              "a",
                              3))
      << "the watcher's key is not taken";

  monitor::Close("Node 2 has ended.");
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_NE(access(monitor::KeyPathFor(path).c_str(), F_OK), 0) << "the key goes with the socket";
  for (int fd : {typist, watcher}) {
    monitor::Decoder decoder;
    std::vector<std::pair<monitor::MessageType, std::string>> got;
    EXPECT_FALSE(ReadMessages(fd, decoder, got));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().first, monitor::MessageType::kEnd);
    EXPECT_EQ(got.back().second, "Node 2 has ended.");
    close(fd);
  }
}

// A reader connecting while nobody watches raises SIGIO, so the very next key test
// takes it in; the key tests otherwise look only every kTendsPerAcceptCheck calls.
TEST_F(MonitorServer, AConnectingReaderIsTakenInAtTheNextKeyTest) {
  for (std::uint32_t i = 0; i < 10; ++i) monitor::Tend();  // nothing to do, no system call
  const int reader = Connect();
  Send(reader, monitor::MessageType::kInfoRequest);
  pollfd p{reader, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 20), 0) << "no answer before a key test";
  monitor::Tend();
  monitor::Decoder decoder;
  std::vector<std::pair<monitor::MessageType, std::string>> got;
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(ReadMessages(reader, decoder, got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, monitor::MessageType::kInfo);
  close(reader);
}

// An idle node describes itself only when it wakes, a minute apart: the idle seconds
// an info request gets count on from the last description.
TEST_F(MonitorServer, TheIdleSecondsCountOnBetweenDescriptions) {
  monitor::DescribeSession("Jane Caller", 42, 7);
  const auto info_asked = [this] {
    const int reader = Connect();
    Send(reader, monitor::MessageType::kInfoRequest);
    monitor::Service();
    pollfd p{reader, POLLIN, 0};
    monitor::Decoder decoder;
    std::vector<std::pair<monitor::MessageType, std::string>> got;
    monitor::NodeInfo info;
    if (poll(&p, 1, 1000) != 1 || !ReadMessages(reader, decoder, got) || got.size() != 1 ||
        !monitor::ParseInfo(got[0].second, info)) {
      info.idle_seconds = ~0u;
    }
    close(reader);
    return info;
  };
  EXPECT_EQ(info_asked().idle_seconds, 7u);
  clock.AdvanceMs(999);
  EXPECT_EQ(info_asked().idle_seconds, 7u);
  clock.AdvanceMs(44001);
  const monitor::NodeInfo later = info_asked();
  EXPECT_EQ(later.idle_seconds, 52u);
  EXPECT_EQ(later.minutes_left, 42);
  EXPECT_EQ(later.caller, "Jane Caller");
  monitor::DescribeSession("Jane Caller", 41, 0);  // a key came
  EXPECT_EQ(info_asked().idle_seconds, 0u);
}

// The peer check passes every reader here (the test's own user), so the key alone
// decides: without it, with a wrong or a cut one, or with it only after another
// message, the reader gets the refusal and nothing of the node, and its keys are
// never taken; with it the reader attaches and types.
TEST_F(MonitorServer, OnlyAReaderWhoseFirstMessageIsTheKeyIsServed) {
  std::string key;
  ASSERT_TRUE(monitor::ReadKeyFile(monitor::KeyPathFor(path), key));
  std::string wrong = key;
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  struct Case {
    const char* name;
    std::vector<std::pair<monitor::MessageType, std::string>> first;  // before attach and keys
    bool served;
  };
  const Case cases[] = {
      {"no proof", {}, false},
      {"a wrong key", {{monitor::MessageType::kProof, wrong}}, false},
      {"a cut key", {{monitor::MessageType::kProof, key.substr(0, 63)}}, false},
      {"an empty proof", {{monitor::MessageType::kProof, ""}}, false},
      {"the key after an info request",
       {{monitor::MessageType::kInfoRequest, ""}, {monitor::MessageType::kProof, key}},
       false},
      {"the key", {{monitor::MessageType::kProof, key}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int reader = monitor::ConnectTo(path);
    for (const auto& [type, payload] : c.first) Send(reader, type, payload);
    Send(reader, monitor::MessageType::kAttach);
    Send(reader, monitor::MessageType::kKeys, "x");
    monitor::Service();
    monitor::Decoder decoder;
    std::vector<std::pair<monitor::MessageType, std::string>> got;
    const bool open = ReadMessages(reader, decoder, got);
    std::string keys;
    while (monitor::KeyWaiting()) keys += static_cast<char>(monitor::TakeKey());
    if (c.served) {
      EXPECT_TRUE(open);
      ASSERT_GE(got.size(), 2u);
      EXPECT_EQ(got[0].first, monitor::MessageType::kInfo);
      EXPECT_EQ(got[1].first, monitor::MessageType::kScreen);
      EXPECT_EQ(keys, "x");
    } else {
      EXPECT_FALSE(open) << "the node closes the connection";
      ASSERT_EQ(got.size(), 1u) << "nothing but the refusal";
      EXPECT_EQ(got[0].first, monitor::MessageType::kEnd);
      EXPECT_EQ(got[0].second, "Node 2 refuses a reader without its key.");
      EXPECT_EQ(keys, "") << "a refused reader's keys never reach the node";
    }
    close(reader);
    monitor::Service();
  }
}

// The key lies beside the socket, a file only the door's user may read, fresh for
// every node that serves the socket.
TEST_F(MonitorServer, TheKeyIsAPrivateFileBesideTheSocketNewForEachNode) {
  const std::string key_path = monitor::KeyPathFor(path);
  EXPECT_EQ(key_path, folder + "/node2.sock.key");
  struct stat st {};
  ASSERT_EQ(lstat(key_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::string first;
  ASSERT_TRUE(monitor::ReadKeyFile(key_path, first));
  monitor::Close("Node 2 has ended.");
  monitor::AllowServing();
  monitor::ServeNode(2);
  std::string second;
  ASSERT_TRUE(monitor::ReadKeyFile(key_path, second));
  EXPECT_NE(first, second);
}

// Connections that never send the key cannot keep the sysop out: a full node drops
// the oldest of them for a newcomer, and drops any that stays silent past a while.
TEST_F(MonitorServer, SilentReadersWithoutTheKeyCannotFillTheNode) {
  std::vector<int> silent;
  for (std::size_t i = 0; i < monitor::kMostConnections; ++i) {
    silent.push_back(monitor::ConnectTo(path));
    monitor::Service();
  }
  const int sysop = Attach();
  monitor::Decoder decoder;
  std::vector<std::pair<monitor::MessageType, std::string>> got;
  ASSERT_TRUE(ReadMessages(sysop, decoder, got));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].first, monitor::MessageType::kInfo) << "the sysop is served";
  monitor::Decoder silent_decoder;
  std::vector<std::pair<monitor::MessageType, std::string>> silent_got;
  EXPECT_FALSE(ReadMessages(silent.front(), silent_decoder, silent_got)) << "the oldest silent one is dropped";
  EXPECT_TRUE(ReadMessages(silent.back(), silent_decoder, silent_got)) << "the newest waits on";

  clock.AdvanceMs(monitor::kProofWaitMs + 1);
  monitor::Service();
  EXPECT_FALSE(ReadMessages(silent.back(), silent_decoder, silent_got)) << "dropped once its time is up";
  EXPECT_TRUE(ReadMessages(sysop, decoder, got)) << "the sysop stays";
  for (int fd : silent) close(fd);
  close(sysop);
}

}  // namespace
