// DEL with DOS wildcards on a temporary drive C: every plain file that matches in
// one directory goes, folders, hidden and read-only files stay, and a pattern that
// takes every file (or a directory's name, or ".") asks first.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

// Every file and folder of the tree each case starts from.
const std::set<std::string> kTree = {"w1.txt", "w2.txt",    "w3.txt",     "wide long name.txt", "wro.txt",
                                     "other.doc", ".whidden", "wdir",      "wdir/inner.txt"};

class DeleteCommandTest : public ShellFixture {
 protected:
  DeleteCommandTest() { StartRemotePlainSession(); }

  // Lays the tree afresh on drive C, wro.txt read-only, and goes to C:\.
  void LayTree() {
    for (const auto& entry : fs::directory_iterator(c_root)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(entry.path());
    }
    for (const std::string& name : kTree) {
      if (name == "wdir") {
        fs::create_directory(OnC(name));
      } else if (name != "wdir/inner.txt") {
        WriteHostFile(OnC(name), "x");
      }
    }
    WriteHostFile(OnC("wdir/inner.txt"), "x");
    fs::permissions(OnC("wro.txt"), fs::perms(0444));
    ASSERT_EQ(platform::dos::ChangeDirectory("C:\\"), platform::dos::kOk);
  }

  // What is left of the tree.
  std::set<std::string> Left() const {
    std::set<std::string> left;
    for (auto it = fs::recursive_directory_iterator(c_root); it != fs::recursive_directory_iterator(); ++it) {
      left.insert(fs::relative(it->path(), c_root).string());
    }
    return left;
  }
};

// The tree without the names given.
std::set<std::string> TreeWithout(std::initializer_list<const char*> gone) {
  std::set<std::string> left = kTree;
  for (const char* name : gone) left.erase(name);
  return left;
}

constexpr char kAsk[] = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";

struct DeleteCase {
  const char* name;
  const char* line;    // normalised command line
  const char* answer;  // the keys typed after it
  std::string caller;  // what the caller gets
  std::set<std::string> left;
};

// DEL W*.TXT said "File not found" and deleted nothing; DEL *.* never asked.
TEST_F(DeleteCommandTest, PatternsDeleteTheirMatchesAndEveryFileAsksFirst) {
  const std::string ask = kAsk;
  const DeleteCase cases[] = {
      {"a pattern takes every plain match, a long name's too", "DEL W*.TXT", "", "\r\n",
       TreeWithout({"w1.txt", "w2.txt", "w3.txt", "wide long name.txt"})},
      {"a pattern in another folder", "DEL WDIR\\*.TXT", "", "\r\n", TreeWithout({"wdir/inner.txt"})},
      {"a pattern that matches nothing", "DEL Z*.TXT", "", "File not found\r\n\r\n", kTree},
      {"a pattern whose only match is read-only", "DEL WR?.TXT", "", "Access denied\r\n\r\n", kTree},
      {"a pattern in a missing folder", "DEL NOWHERE\\W*.TXT", "", "File not found\r\n\r\n", kTree},
      {"one read-only file keeps the design's message", "DEL WRO.TXT", "", "File not found\r\n\r\n", kTree},
      {"one file", "DEL OTHER.DOC", "", "\r\n", TreeWithout({"other.doc"})},
      {"no name at all is no folder", "DEL ", "", "File not found\r\n\r\n", kTree},
      {"every file answered N", "DEL *.*", "n\r", ask + "n\r\n\r\n", kTree},
      {"every file answered Y", "DEL *.*", "y\r", ask + "y\r\n\r\n",
       {".whidden", "wdir", "wdir/inner.txt", "wro.txt"}},
      {"an answer other than Y or N asks again", "DEL *.*", "x\r N\r", ask + "x\r\nAre you sure (Y/N)? N\r\n\r\n",
       kTree},
      {"a folder's name stands for its files", "DEL WDIR", "y\r", ask + "y\r\n\r\n", TreeWithout({"wdir/inner.txt"})},
      {"so does the current folder", "DEL .", "N\r", ask + "N\r\n\r\n", kTree},
  };
  for (const DeleteCase& c : cases) {
    LayTree();
    fossil.output.clear();
    keys.Type(c.answer);
    EXPECT_FALSE(shell::DispatchCommand(c.line));
    EXPECT_EQ(fossil.output, c.caller) << c.name;
    EXPECT_EQ(Left(), c.left) << c.name;
    EXPECT_TRUE(keys.keys.empty()) << c.name;
  }
}

}  // namespace
}  // namespace shell_testing
