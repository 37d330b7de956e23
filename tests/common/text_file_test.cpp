#include "common/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using common::TextLineReader;

namespace {
std::vector<std::string> ReadLines(std::string_view bytes, int count) {
  TextLineReader reader(bytes);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(reader.ReadLine().Str());
  return lines;
}
}  // namespace

TEST(TextLineReader, EveryLineEndForm) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadLines("a\r\nb\r\n", 3), (V{"a", "b", ""}));
  EXPECT_EQ(ReadLines("a\rb\r", 3), (V{"a", "b", ""}));
  // A lone LF ends a line too: drop files written on Linux use LF only.
  EXPECT_EQ(ReadLines("a\nb\nc", 4), (V{"a", "b", "c", ""}));
  EXPECT_EQ(ReadLines("a\n\r\nb", 3), (V{"a", "", "b"}));
  EXPECT_EQ(ReadLines("a\r\r\nb", 3), (V{"a", "", "b"}));
}

TEST(TextLineReader, CtrlZEndsTheFile) {
  EXPECT_EQ(ReadLines("a\r\nb\x1A" "c\r\nd\r\n", 3), (std::vector<std::string>{"a", "b", ""}));
  TextLineReader reader("\x1A" "abc");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextLineReader, LongLinesAreCutAndTheRestSkipped) {
  std::string bytes = std::string(300, 'x') + "\r\nnext\r\n";
  TextLineReader reader(bytes);
  EXPECT_EQ(reader.ReadLine().Length(), 255u);
  EXPECT_EQ(reader.ReadLine(), "next");
}

TEST(TextLineReader, PastTheEndGivesEmptyLines) {
  TextLineReader reader("");
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_TRUE(reader.AtEnd());
}
