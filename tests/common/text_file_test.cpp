/*
 * Checks how TextLineReader splits bytes into lines, both from a string in memory and from a
 * ByteSource pulled one byte at a time. Reads advance the reader, so the order of calls within a
 * test matters. CountingSource shows how far a stream is consumed, and the last test runs both
 * forms side by side over the same bytes.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using common::TextLineReader;

namespace {
// Reads a fixed count instead of stopping at the end, so a case can also check the empty line that
// follows the last one.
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
  // The first CR ends "a"; the second pairs with the LF as one line end, giving a single empty
  // line before "b".
  EXPECT_EQ(ReadLines("a\r\r\nb", 3), (V{"a", "", "b"}));
}

TEST(TextLineReader, CtrlZEndsTheFile) {
  // The literal is split because "\x1Ac" would be read as one longer hex escape.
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

// A source that counts the bytes taken from it, over an endless stream of lines.
class CountingSource final : public common::ByteSource {
 public:
  int NextByte() override { return (taken_++ % 4 == 3) ? '\n' : 'x'; }
  std::size_t taken() const { return taken_; }

 private:
  std::size_t taken_ = 0;
};

TEST(TextLineReader, AStreamIsReadOnlyAsFarAsTheLinesAskedFor) {
  CountingSource source;
  TextLineReader reader(source);
  EXPECT_EQ(reader.ReadLine(), "xxx");
  EXPECT_EQ(reader.ReadLine(), "xxx");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(source.taken(), 9u);  // two lines and the byte AtEnd looked at
}

TEST(TextLineReader, AStreamFollowsTheSameRulesAsMemory) {
  const std::string bytes = "a\r\nb\rc\n" + std::string(300, 'y') + "\r\nd\x1A" "e\r\n";
  struct ViewBytes final : common::ByteSource {
    std::string_view rest;
    int NextByte() override {
      if (rest.empty()) return -1;
      // Through unsigned char, a 0xFF byte becomes 255 and cannot be mistaken for the -1 that
      // marks the end.
      const auto c = static_cast<unsigned char>(rest[0]);
      rest.remove_prefix(1);
      return c;
    }
  } source;
  source.rest = bytes;
  TextLineReader streamed(source);
  TextLineReader held(bytes);
  // Five lines hold data (a, b, c, the cut y line, d); the last two reads are past the Ctrl-Z.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(streamed.ReadLine(), held.ReadLine()) << "line " << i + 1;
  EXPECT_TRUE(streamed.AtEnd());
}
