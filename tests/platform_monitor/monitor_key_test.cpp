// The monitor socket's key file: a fresh random key, written 0600 whatever the
// umask, a killed node's file replaced and a planted link removed without being
// followed; reading refuses a link and anything not shaped as a key.
#include "platform/monitor/monitor_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace platform::monitor;

class KeyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vorlask-key-test-XXXXXX";
    folder = mkdtemp(name);
    path = folder + "/node1.sock.key";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  static std::string Contents(const std::string& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static void Put(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

  std::string folder;
  std::string path;
};

TEST_F(KeyFile, AFreshKeyIsWrittenPrivateOverAKilledNodesFile) {
  std::string key, other, error;
  ASSERT_TRUE(MakeKey(key, error)) << error;
  ASSERT_TRUE(MakeKey(other, error)) << error;
  EXPECT_EQ(key.size(), kKeyTextBytes);
  EXPECT_NE(key, other);

  Put(path, "a killed node's key");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const mode_t saved = umask(0);
  const bool written = WriteKeyFile(path, key, error);
  umask(saved);
  ASSERT_TRUE(written) << error;
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::string read;
  ASSERT_TRUE(ReadKeyFile(path, read));
  EXPECT_EQ(read, key);
}

TEST_F(KeyFile, APlantedLinkIsRemovedNotFollowed) {
  const std::string target = folder + "/elsewhere";
  Put(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  std::string read;
  EXPECT_FALSE(ReadKeyFile(path, read)) << "a link is never read through";
  std::string key, error;
  ASSERT_TRUE(MakeKey(key, error));
  ASSERT_TRUE(WriteKeyFile(path, key, error)) << error;
  EXPECT_EQ(Contents(target), "keep");
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(KeyFile, OnlyAKeyShapedFileIsRead) {
  const std::string good(kKeyTextBytes, 'a');
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"a key", good, true},
      {"one digit short", good.substr(1), false},
      {"one digit more", good + "a", false},
      {"a line end after it", good + "\n", false},
      {"upper case", std::string(kKeyTextBytes, 'A'), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    Put(path, c.text);
    std::string key;
    EXPECT_EQ(ReadKeyFile(path, key), c.read) << c.name;
  }
  std::string key;
  EXPECT_FALSE(ReadKeyFile(folder + "/missing.key", key));
}

TEST(SameKey, AllOfItAndNothingMore) {
  EXPECT_TRUE(SameKey("0123abcd", "0123abcd"));
  EXPECT_FALSE(SameKey("0123abce", "0123abcd"));
  EXPECT_FALSE(SameKey("0123abc", "0123abcd"));
  EXPECT_FALSE(SameKey("0123abcd0", "0123abcd"));
  EXPECT_FALSE(SameKey("", "")) << "no key is no proof";
}

}  // namespace
