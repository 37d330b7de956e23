// Find-first: DOS names and aliases, wildcards, attributes, the "." and ".."
// entries, and the volume facts DIR shows.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/cp437_names.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "tests/platform_dos/temp_drives.h"

namespace dos = platform::dos;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

TEST(DosNames, WhatFits83) {
  // A UTF-8 name counts in its CP437 form: "café.txt" fits, a character CP437
  // lacks (U+65E5) or a byte that is no UTF-8 does not.
  for (const char* fits : {"README.TXT", "readme.txt", "A", "GAME.EXE", "12345678.123", "LONGFI~1.TXT", "A-B_C!.$$$",
                           "caf\xc3\xa9.txt", "\xc3\xa4rger\xc3\xa9.t\xc3\xbct"}) {
    EXPECT_TRUE(dos::FitsShortName(fits)) << fits;
  }
  for (const char* not_fit : {"", "toolongname.txt", "a.text", "a.b.c", "my file.txt", "a+b.txt", ".profile",
                              "trail.", "\xe6\x97\xa5.txt", "caf\xe9.txt", "semi;colon", "br[ck]t"}) {
    EXPECT_FALSE(dos::FitsShortName(not_fit)) << not_fit;
  }
}

// A long name's alias: two characters of its stem, four hex digits of its own hash
// and ~1, its extension cut to three; 8.3 names (one of several that differ only
// in case) keep their own.
TEST(DosNames, AliasesComeFromTheLongNameAlone) {
  const std::vector<std::string> names = {"longfilename.txt", "longfile2.txt", "LONGFI~1.TXT", "readme.txt",
                                          "README.TXT",       "my file.doc",   ".profile",     "a.b.c",
                                          "archive.tar.gz",   "name+x.txt",    "notes.txt"};
  const std::vector<std::string> expected = {"LO5716~1.TXT", "LOF1C7~1.TXT", "LONGFI~1.TXT", "RE5D2C~1.TXT",
                                             "README.TXT",   "MY69C3~1.DOC", "PR6839~1",     "AB8501~1.C",
                                             "ARB129~1.GZ",  "NAD956~1.TXT", "NOTES.TXT"};
  EXPECT_EQ(dos::ShortNamesFor(names), expected);
}

// LONGFI~1.TXT could name another file once a long name that sorts before it was
// added, so a DEL by a name read from an earlier listing removed the wrong file.
// An alias now stays while its name exists, whatever else comes or goes.
TEST(DosNames, AnAliasStaysWhileItsNameExists) {
  const std::string kept = "longfile b.txt";
  const std::vector<std::vector<std::string>> folders = {
      {kept},
      {"longfile a.txt", kept, "notes.txt"},
      {"longfile 0.txt", "longfile a.txt", "longfile aa.txt", kept, "longfile c.txt"},
      {kept, "longfile c.txt"},
  };
  for (const auto& folder : folders) {
    const std::vector<std::string> dos = dos::ShortNamesFor(folder);
    const auto at = std::find(folder.begin(), folder.end(), kept) - folder.begin();
    EXPECT_EQ(dos[static_cast<std::size_t>(at)], "LOB50E~1.TXT") << folder.size() << " names";
  }
}

// Only long names whose hashed stems agree share one: byte order numbers them, and
// a longer number leaves room for fewer characters.
TEST(DosNames, NamesWhoseHashedStemsAgreeAreNumbered) {
  const std::vector<std::string> same_stem = {"longname_61745.txt",  "longname_100.txt",    "longname_15871.txt",
                                              "longname_37614.txt",  "longname_244668.txt", "longname_299623.txt",
                                              "longname_312621.txt", "longname_391826.txt", "longname_594983.txt",
                                              "longname_600944.txt"};
  const std::vector<std::string> expected = {"LO639~10.TXT", "LO639E~1.TXT", "LO639E~2.TXT", "LO639E~6.TXT",
                                             "LO639E~3.TXT", "LO639E~4.TXT", "LO639E~5.TXT", "LO639E~7.TXT",
                                             "LO639E~8.TXT", "LO639E~9.TXT"};
  EXPECT_EQ(dos::ShortNamesFor(same_stem), expected);
}

// UTF-8 host names were shown byte for byte (two CP437 characters for an "é")
// and aliased from those bytes; CP437 characters now stand for them.
TEST(DosNames, Utf8NamesInTheirCp437Form) {
  const std::string cafe = "caf\xc3\xa9.txt";
  EXPECT_EQ(dos::SafeName(cafe), "caf\x82.txt");
  EXPECT_EQ(dos::SafeName("\xc3\x84pfel \xe2\x94\x80 \xe6\x97\xa5\r.txt"), "\x8epfel \xc4 \xe6\x97\xa5_.txt");  // U+65E5 stays
  EXPECT_EQ(dos::SafeName("caf\xe9 \xc3"), "caf\xe9 \xc3");         // no UTF-8: the bytes stay
  EXPECT_EQ(dos::SafeName("\xce\xb2\xc3\x9f"), "\xce\xb2\xe1");  // no look-alike: beta is not sharp s
  // A DOS name is CP437 already: "\xc3\xa9" there is two box characters, not UTF-8.
  EXPECT_EQ(dos::ShortNamesFor({"\xe2\x94\x9c\xe2\x8c\x90.txt"}), std::vector<std::string>{"\xc3\xa9.TXT"});
  EXPECT_EQ(dos::SafeDosName("\xc3\xa9\x1b.TXT"), "\xc3\xa9_.TXT");
  // The 8.3 name comes from the CP437 form, upper-cased by DOS's table (e acute to
  // E, a umlaut to A umlaut); an unfitting CP437 name gets its alias from it too.
  const std::vector<std::string> names = {cafe, "cafe.txt", "\xc3\xa4pfelkuchen.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"};
  const std::vector<std::string> expected = {"CA99E1~1.TXT", "CAFE.TXT", "\x8ePB2FD~1.TXT", "__33C9~1.TXT"};
  EXPECT_EQ(dos::ShortNamesFor(names), expected);
  EXPECT_EQ(dos::ShortNamesFor({cafe}), std::vector<std::string>{"CAFE.TXT"});
  // Names typed on the DOS side are CP437: they reach the UTF-8 name.
  EXPECT_TRUE(dos::SameNameIgnoringCase(cafe, "CAF\x82.TXT"));
  EXPECT_TRUE(dos::SameNameIgnoringCase(cafe, "CAFE.TXT"));
  EXPECT_TRUE(dos::SameNameIgnoringCase("\xc3\xa4.txt", "\x8e.TXT"));
  EXPECT_FALSE(dos::SameNameIgnoringCase("\xe6\x97\xa5.txt", "\x82.txt"));
  EXPECT_TRUE(dos::WildcardMatches("CAF\x82*", "CAFE.TXT", cafe));
  EXPECT_TRUE(dos::WildcardMatches("*\x82.t?t", "CAFE~1.TXT", cafe));
  EXPECT_FALSE(dos::WildcardMatches("*\x84*", "CAFE.TXT", cafe));
}

// The comparison a directory scan makes with no string built agrees with folding
// the name, for every kind of character: ASCII, CP437 from UTF-8, characters CP437
// lacks, stray and cut-off bytes, and a folded name that is a prefix or runs on.
TEST(DosNames, ANameFoldsToWhatFoldingItGives) {
  const std::vector<std::string> names = {
      "",      "readme.txt", "README.TXT", "caf\xc3\xa9.txt", "\xe6\x97\xa5.txt", "caf\xe9",
      "x\xc3", "\xc3\xa4",   "a~1",        "\xf0\x9f\x98\x80"};
  std::vector<std::string> folded = {"", "R", "README.TX", "README.TXTX", "CAFE.TXT", "CAF\x82.TXT", "\x8e"};
  for (const std::string& n : names) folded.push_back(dos::DosFoldedName(n));
  for (const std::string& n : names) {
    for (const std::string& f : folded) {
      EXPECT_EQ(dos::FoldsTo(n, f), dos::DosFoldedName(n) == f) << n << " / " << f;
    }
  }
}

// A DOS name is an alias unless the host name is it in another ASCII case; the
// name that reaches the entry again follows from that.
TEST(DosNames, AliasesAndTheNameThatReachesAnEntry) {
  struct Case {
    const char* dos_name;
    const char* host_name;
    bool alias;
  } cases[] = {
      {"README.TXT", "readme.txt", false}, {"README.TXT", "ReadMe.Txt", false}, {"README.TXT", "README.TXT", false},
      {"LONGFI~1.TXT", "longfilename.txt", true}, {"README~1.TXT", "readme.txt", true},  // one of two in case
      {"CAFE.TXT", "caf\xc3\xa9.txt", true},  // UTF-8: the listing shows the CP437 host name too
      {".", ".", false}, {"LABEL", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::IsAlias(c.dos_name, c.host_name), c.alias) << c.dos_name << " " << c.host_name;
    const bool by_host = !c.alias && *c.host_name != 0;
    EXPECT_EQ(dos::ReachingName(c.dos_name, c.host_name), by_host ? c.host_name : c.dos_name) << c.host_name;
  }
}

TEST(DosNames, WildcardsOnTheShortAndTheLongName) {
  struct Case {
    const char* pattern;
    const char* dos_name;
    const char* host_name;
    bool matches;
  } cases[] = {
      {"*.*", "NOTES.TXT", "notes.txt", true},
      {"*", "NOTES.TXT", "notes.txt", true},
      {"*.TXT", "NOTES.TXT", "notes.txt", true},
      {"*.txt", "LONGFI~1.TXT", "longfilename.txt", true},
      {"*.HTM", "PAGE~1.HTM", "page.html", true},  // 8.3 on the alias
      {"*.HTML", "PAGE~1.HTM", "page.html", true},  // plain wildcard on the long name
      {"N?TES.*", "NOTES.TXT", "notes.txt", true},
      {"NOTES", "NOTES.TXT", "notes.txt", false},
      {"NOTES.", "NOTES", "notes", true},
      {"NOTE*.T*", "NOTES.TXT", "notes.txt", true},
      {"A?C", "ABC", "abc", true},
      {"A?C", "ABCD", "abcd", false},
      {"READ*", "README.TXT", "readme.txt", true},
      {"*LONG*", "LONGFI~1.TXT", "longfilename.txt", true},
      {"LONGFILENAME.TXT", "LONGFI~1.TXT", "longfilename.txt", true},
      {"LONGFI~1.TXT", "LONGFI~1.TXT", "longfilename.txt", true},
      {"*.EXE", "NOTES.TXT", "notes.txt", false},
      {"*.*", ".", ".", true},
      {"*", "..", "..", true},
      {"..", "..", "..", true},
      {"..", ".", ".", false},
      {"*.TXT", "..", "..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::WildcardMatches(c.pattern, c.dos_name, c.host_name), c.matches)
        << c.pattern << " on " << c.dos_name << " / " << c.host_name;
  }
}

class FindFirstTest : public TempDrives {
 protected:
  FindFirstTest() {
    fs::create_directories(c_root_ / "doors");
    WriteFile(c_root_ / "doors" / "inside.txt");
    WriteFile(c_root_ / "game.exe", "12345");
    WriteFile(c_root_ / "notes.txt");
    WriteFile(c_root_ / "longfilename.txt");
    WriteFile(c_root_ / ".hidden");
    WriteFile(c_root_ / "ro.txt");
    fs::permissions(c_root_ / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    mkfifo((c_root_ / "pipe").c_str(), 0666);
    fs::create_directory_symlink(outside_, c_root_ / "escape");
  }

  // The DOS names found with their attributes, as "NAME:attr".
  static std::set<std::string> Found(const char* pattern, std::uint8_t attributes) {
    std::vector<dos::FindData> found;
    EXPECT_EQ(dos::FindAll(pattern, attributes, found), dos::kOk) << pattern;
    std::set<std::string> names;
    for (const auto& f : found) names.insert(f.name.Str() + ":" + std::to_string(f.attributes));
    EXPECT_EQ(names.size(), found.size());
    return names;
  }
};

TEST_F(FindFirstTest, AttributesChooseWhatIsListed) {
  // Plain files always match; hidden, system and directories only when asked.
  EXPECT_EQ(Found("*.*", 0), (std::set<std::string>{"GAME.EXE:32", "NOTES.TXT:32", "LO5716~1.TXT:32", "RO.TXT:33"}));
  EXPECT_EQ(Found("*.*", dos::kAttrDirectory),
            (std::set<std::string>{"DOORS:16", "GAME.EXE:32", "NOTES.TXT:32", "LO5716~1.TXT:32", "RO.TXT:33"}));
  EXPECT_EQ(Found("*", dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem),
            (std::set<std::string>{"DOORS:16", "GAME.EXE:32", "NOTES.TXT:32", "LO5716~1.TXT:32", "RO.TXT:33",
                                   "HIB6C2~1:34", "PIPE:4"}));
  EXPECT_EQ(Found("*.TXT", 0), (std::set<std::string>{"NOTES.TXT:32", "LO5716~1.TXT:32", "RO.TXT:33"}));
}

// The alias a caller read from a listing named another file once a long name that
// sorts before it was added: DEL, TYPE and CD by it now reach the entry it was
// shown for, across names added and removed.
TEST_F(FindFirstTest, AnAliasReachesTheEntryItWasShownForAfterOthersCome) {
  WriteFile(c_root_ / "longfile b.txt", "b");
  fs::create_directory(c_root_ / "longdir b");
  dos::FindData file, dir;
  ASSERT_EQ(dos::FindFirst("LONGFILE B.TXT", 0, file), dos::kOk);
  ASSERT_EQ(dos::FindFirst("LONGDIR B", dos::kAttrDirectory, dir), dos::kOk);
  for (const char* other : {"longfile a.txt", "longdir a", "longfile 0.txt"}) WriteFile(c_root_ / other, "other");
  fs::remove(c_root_ / "longfilename.txt");
  std::string contents;
  ASSERT_EQ(dos::ReadWholeFile(file.name, contents), dos::kOk) << file.name.Str();
  EXPECT_EQ(contents, "b");
  ASSERT_EQ(dos::ChangeDirectory(dir.name), dos::kOk) << dir.name.Str();
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\LONGDIR B");
  ASSERT_EQ(dos::ChangeDirectory("\\"), dos::kOk);
  ASSERT_EQ(dos::DeleteFile(file.name), dos::kOk);
  EXPECT_FALSE(fs::exists(c_root_ / "longfile b.txt"));
  EXPECT_TRUE(fs::exists(c_root_ / "longfile a.txt"));
  EXPECT_TRUE(fs::exists(c_root_ / "longfile 0.txt"));
}

TEST_F(FindFirstTest, EntryFacts) {
  dos::FindData found;
  ASSERT_EQ(dos::FindFirst("game.exe", 0, found), dos::kOk);
  struct stat st {};
  ASSERT_EQ(stat((c_root_ / "game.exe").c_str(), &st), 0);
  EXPECT_EQ(found.name, "GAME.EXE");
  EXPECT_EQ(found.host_name, "game.exe");
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.modified, st.st_mtime);
  ASSERT_EQ(dos::FindFirst("LO5716~1.TXT", 0, found), dos::kOk);
  EXPECT_EQ(found.host_name, "longfilename.txt");
}

TEST_F(FindFirstTest, DotEntriesBelowTheRootOnly) {
  std::vector<dos::FindData> found;
  ASSERT_EQ(dos::FindAll("DOORS\\*.*", dos::kAttrDirectory, found), dos::kOk);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, ".");
  EXPECT_EQ(found[1].name, "..");
  EXPECT_EQ(found[0].attributes, dos::kAttrDirectory);
  EXPECT_EQ(found[2].name, "INSIDE.TXT");
  ASSERT_EQ(dos::FindAll("DOORS\\*.*", 0, found), dos::kOk);
  EXPECT_EQ(found.size(), 1u);

  // CD relies on these searches: ".." exists below a root, not in it.
  dos::FindData one;
  EXPECT_EQ(dos::FindFirst("DOORS\\..", dos::kAttrDirectory, one), dos::kOk);
  EXPECT_EQ(one.name, "..");
  EXPECT_EQ(dos::FindFirst("..", dos::kAttrDirectory, one), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst("DOORS", dos::kAttrDirectory, one), dos::kOk);
  EXPECT_EQ(dos::FindFirst("C:\\DOORS", dos::kAttrDirectory, one), dos::kOk);
  EXPECT_EQ(dos::FindFirst("DOORS", 0, one), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst("D*", dos::kAttrDirectory, one), dos::kOk);
}

TEST_F(FindFirstTest, FailuresAndWhatIsNeverListed) {
  dos::FindData one;
  std::vector<dos::FindData> all;
  EXPECT_EQ(dos::FindFirst("*.XYZ", 0, one), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("NOPE.TXT", 0, one), dos::kFileNotFound);
  EXPECT_EQ(dos::FindAll("*.XYZ", 0, all), dos::kFileNotFound);
  EXPECT_EQ(dos::FindAll("NOWHERE\\*.*", 0, all), dos::kPathNotFound);
  EXPECT_EQ(dos::FindAll("Q:*.*", 0, all), dos::kInvalidDrive);
  // A symlink that leads off the drive is neither listed nor searchable.
  EXPECT_EQ(dos::FindFirst("ESCAPE", dos::kAttrDirectory, one), dos::kFileNotFound);
  EXPECT_EQ(dos::FindAll("ESCAPE\\*.*", 0, all), dos::kPathNotFound);
}

TEST_F(FindFirstTest, VolumeFacts) {
  setenv("VORLASK_LABEL_C", "Bbs disk 12345", 1);
  EXPECT_EQ(dos::VolumeLabel('C'), "BBS DISK 12");
  EXPECT_EQ(dos::VolumeLabel('D'), "");
  dos::FindData label;
  ASSERT_EQ(dos::FindFirst("*.*", dos::kAttrVolume, label), dos::kOk);
  EXPECT_EQ(label.name, "BBS DISK 12");
  EXPECT_EQ(label.attributes, dos::kAttrVolume);
  unsetenv("VORLASK_LABEL_C");
  EXPECT_EQ(dos::VolumeLabel('C'), "");

  EXPECT_GT(dos::FreeBytes('C'), 0u);
  EXPECT_EQ(dos::FreeBytes('Q'), 0u);
  EXPECT_NE(dos::VolumeSerial('C'), 0u);
  EXPECT_EQ(dos::VolumeSerial('C'), dos::VolumeSerial('D'));  // one host file system
  EXPECT_EQ(dos::VolumeSerial('Q'), 0u);
}

}  // namespace
