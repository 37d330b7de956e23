// The DIR listing layout, checked on lists of entries without a file system.
#include <gtest/gtest.h>

#include <sstream>

#include "vcmd/dir_format.h"

namespace vcmd {
namespace {

// A directory entry whose size is left at its default, so it adds nothing to the byte totals
// expected below. The default stamp prints as 12-21-26 10:15p.
DirEntry Dir(const char* name, DosStamp stamp = {2026, 12, 21, 22, 15}) {
  DirEntry e;
  e.dos_name = name;
  e.host_name = name;
  e.directory = true;
  e.stamp = stamp;
  return e;
}

// Without a host_name the DOS name is used for both, which keeps the long layout from adding a
// name after the time. The default stamp prints as 05-31-94 6:22a.
DirEntry File(const char* dos_name, std::uint64_t size, const char* host_name = nullptr,
              DosStamp stamp = {1994, 5, 31, 6, 22}) {
  DirEntry e;
  e.dos_name = dos_name;
  e.host_name = host_name ? host_name : dos_name;
  e.size = size;
  e.stamp = stamp;
  return e;
}

// Builds a listing with a single block and fixed serial and free space, so the header and last
// line are predictable. Label, drive and recursive keep their defaults; tests that need others set
// them before formatting.
DirListing Listing(std::vector<DirEntry> entries, DirStyle style = DirStyle::kLong) {
  DirListing l;
  l.serial = 0x1A2B3C4D;
  l.free_bytes = 2133688320ull;
  l.style = style;
  l.blocks.push_back(DirBlock{"C:\\DOORS", std::move(entries)});
  return l;
}

// The listing's lines, each checked to end with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "unterminated line";
    // Without this break, npos + 2 would wrap round to 1 and the loop would never end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    // The text was cut at the first CR LF, so a CR or LF still found here stands alone.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "bare CR or LF inside a line";
    start = end + 2;
  }
  return lines;
}

TEST(DirFormat, LongListingMatchesTheDosLayout) {
  // The "." and ".." entries count as files in the total line, hence 3 files but only the bytes of
  // COMMAND.COM.
  DirListing l = Listing({Dir("."), Dir(".."), File("COMMAND.COM", 54645)});
  EXPECT_EQ(FormatDirListing(l),
            "\r\n"
            " Volume in drive C has no label\r\n"
            " Volume Serial Number is 1A2B-3C4D\r\n"
            " Directory of C:\\DOORS\r\n"
            "\r\n"
            ".            <DIR>         12-21-26  10:15p\r\n"
            "..           <DIR>         12-21-26  10:15p\r\n"
            "COMMAND  COM        54,645 05-31-94   6:22a\r\n"
            "        3 file(s)         54,645 bytes\r\n"
            "                   2,133,688,320 bytes free\r\n");
}

TEST(DirFormat, ColumnsHoldAtTheEdges) {
  // The first size is the largest 32-bit value, and adding 999 gives 4,294,968,294, so the total
  // needs a wider type. The hours cover both ends of the 12-hour clock: 0:05 is 12:05a, 12:00 is
  // 12:00p and 23:59 is 11:59p.
  DirListing l = Listing({File("A", 4294967295ull, nullptr, {2000, 1, 2, 0, 5}),
                          File("VORLASK.TMP", 0, "vorlask.tmp", {1999, 10, 9, 12, 0}),
                          File("B.C", 999, nullptr, {2026, 7, 8, 23, 59})});
  l.label = "WORK";
  l.drive = 'D';
  std::vector<std::string> lines = Lines(FormatDirListing(l));
  // Five header lines, three entries, the total and the free space make ten. The assertion stops
  // the test before a short list is indexed out of range.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], " Volume in drive D is WORK");
  // Name in 1-8, extension in 10-12, size ending in 26, date in 28-35, the hour in 38-39.
  EXPECT_EQ(lines[5], "A            4,294,967,295 01-02-00  12:05a");
  // The capture file's line is what the door filters out.
  EXPECT_EQ(lines[6], "VORLASK  TMP             0 10-09-99  12:00p");
  EXPECT_EQ(lines[7], "B        C             999 07-08-26  11:59p");
  EXPECT_EQ(lines[8], "        3 file(s)  4,294,968,294 bytes");
}

TEST(DirFormat, YearBeforeZeroKeepsTheDateInItsColumns) {
  // A host file system can hold modification times that localtime turns into
  // negative years; the date still takes two digits a field.
  DirListing l = Listing({File("OLD.TXT", 1, nullptr, {-30, 3, 26, 15, 30}),
                          File("X", 2, nullptr, {-1146173730, 1, 2, 3, 4})});
  std::vector<std::string> lines = Lines(FormatDirListing(l));
  ASSERT_EQ(lines.size(), 9u);
  // The year is brought into 0 to 99 rather than stripped of its sign: -30 becomes 70, not 30. The
  // year -1146173730 also ends at 70 by the same rule.
  EXPECT_EQ(lines[5], "OLD      TXT             1 03-26-70   3:30p");
  EXPECT_EQ(lines[6], "X                        2 01-02-70   3:04a");
}

TEST(DirFormat, LongHostNameFollowsTheTimeAndControlBytesAreReplaced) {
  // Each control byte becomes one underscore, so the name keeps its length: CR, LF and ESC give
  // three, and 0x7f gives the last. A raw CR LF here would split the entry and upset the line
  // count below.
  DirListing l = Listing({File("LONGFI~1.TXT", 12, "Long File Name.txt"),
                          File("EVIL~1", 1, "evil\r\n\x1b[2J\x7f")});
  l.label = "A\nB";
  std::vector<std::string> lines = Lines(FormatDirListing(l));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], " Volume in drive C is A_B");
  EXPECT_EQ(lines[5], "LONGFI~1 TXT            12 05-31-94   6:22a Long File Name.txt");
  EXPECT_EQ(lines[6], "EVIL~1                   1 05-31-94   6:22a evil___[2J_");
}

TEST(DirFormat, NothingFoundKeepsTheHeader) {
  // With no entries the message replaces both the total and the free space line. The bare style
  // drops the header as well.
  EXPECT_EQ(Lines(FormatDirListing(Listing({}))),
            (std::vector<std::string>{"", " Volume in drive C has no label", " Volume Serial Number is 1A2B-3C4D",
                                      " Directory of C:\\DOORS", "", "File not found"}));
  EXPECT_EQ(FormatDirListing(Listing({}, DirStyle::kBare)), "File not found\r\n");
}

TEST(DirFormat, WideShowsFiveSixteenColumnFieldsALine) {
  // Names are padded to 16 columns, but the last one on a line gets no trailing blanks.
  // Directories stand in brackets, and the long host name is not shown. The seven entries fill one
  // line of five and one of two, and the sizes 1 + 2 + 3 + 4 give the 10 bytes.
  DirListing l = Listing({Dir("."), Dir(".."), File("COMMAND.COM", 1), File("README", 2), Dir("GAMES"),
                          File("LONGFI~1.TXT", 3, "Long File Name.txt"), File("A.B", 4)},
                         DirStyle::kWide);
  std::vector<std::string> lines = Lines(FormatDirListing(l));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], "[.]             [..]            COMMAND.COM     README          [GAMES]");
  EXPECT_EQ(lines[6], "LONGFI~1.TXT    A.B");
  EXPECT_EQ(lines[7], "        7 file(s)             10 bytes");
}

TEST(DirFormat, BareListsNamesOnly) {
  // The bare style skips "." and ".." and prefers the long host name. A host name that differs
  // from the DOS name only in case, like vorlask.tmp, is shown in its DOS form.
  DirListing l = Listing({Dir("."), Dir(".."), File("VORLASK.TMP", 1, "vorlask.tmp"), Dir("GAMES"),
                          File("LONGFI~1.TXT", 3, "Long File Name.txt")},
                         DirStyle::kBare);
  EXPECT_EQ(FormatDirListing(l), "VORLASK.TMP\r\nGAMES\r\nLong File Name.txt\r\n");
  // With /S every name carries its directory.
  l.recursive = true;
  l.blocks.push_back(DirBlock{"C:\\DOORS\\GAMES", {File("X.EXE", 1)}});
  EXPECT_EQ(Lines(FormatDirListing(l)).back(), "C:\\DOORS\\GAMES\\X.EXE");
}

TEST(DirFormat, RecursiveListsEachDirectoryThenATotal) {
  DirListing l = Listing({File("A.TXT", 1000)});
  // The empty directory's block must leave no trace, not even a heading. Each block with entries
  // gets its own count, and free space appears once, after the grand total of 1 + 3 files and
  // 1,000 + 234 bytes.
  l.recursive = true;
  l.blocks.push_back(DirBlock{"C:\\DOORS\\EMPTY", {}});
  l.blocks.push_back(DirBlock{"C:\\DOORS\\SUB", {Dir("."), Dir(".."), File("B.TXT", 234)}});
  std::vector<std::string> lines = Lines(FormatDirListing(l));
  // Skips the five header lines, which already name the first block's directory.
  std::vector<std::string> tail(lines.begin() + 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "A        TXT         1,000 05-31-94   6:22a",
                      "        1 file(s)          1,000 bytes",
                      "",
                      " Directory of C:\\DOORS\\SUB",
                      "",
                      ".            <DIR>         12-21-26  10:15p",
                      "..           <DIR>         12-21-26  10:15p",
                      "B        TXT           234 05-31-94   6:22a",
                      "        3 file(s)            234 bytes",
                      "",
                      "Total files listed:",
                      "        4 file(s)          1,234 bytes",
                      "                   2,133,688,320 bytes free",
                  }));
}

TEST(DirFormat, ThousandsSeparators) {
  // The values sit on both sides of a group boundary. 1000 also shows that a group of zeros is
  // written out in full as 000.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {999999, "999,999"}, {1234567, "1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GroupThousands(value), text);
}

}  // namespace
}  // namespace vcmd
