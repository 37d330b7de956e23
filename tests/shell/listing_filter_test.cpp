// The listing filter against the line-by-line reading it replaces: for captures of
// every kind of line end, long lines, Ctrl-Z and the capture's own entry, fed in
// chunks of every size, the listing is the same bytes, and unchanged lines come as
// ranges of the capture.
#include "shell/listing_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/text_file.h"

namespace {

// The listing as reading the capture line by line makes it.
std::string LineByLine(const std::string& capture) {
  common::TextLineReader reader(capture);
  std::string out;
  do {
    const common::Text line = reader.ReadLine();
    if (line.Contains("VORLASK  TMP")) continue;
    out += std::string(line.View()) + "\r\n";
  } while (!reader.AtEnd());
  return out;
}

// Builds the listing from the filter's output, checking that every range is
// where the capture holds it.
class StringSink final : public shell::ListingSink {
 public:
  explicit StringSink(const std::string& capture) : capture_(capture) {}
  bool Copy(std::uint64_t offset, std::uint64_t length) override {
    EXPECT_LE(offset + length, capture_.size());
    out += capture_.substr(offset, length);
    ++copies;
    return true;
  }
  bool Write(std::string_view bytes) override {
    out += bytes;
    return true;
  }
  std::string out;
  int copies = 0;

 private:
  const std::string& capture_;
};

std::string Filtered(const std::string& capture, std::size_t chunk, StringSink& sink) {
  shell::ListingFilter filter(sink);
  for (std::size_t at = 0; at < capture.size(); at += chunk) {
    if (!filter.Feed(std::string_view(capture).substr(at, chunk), at)) break;
  }
  filter.Finish();
  return sink.out;
}

TEST(ListingFilter, GivesTheSameListingAsReadingLineByLine) {
  const std::string long_line(300, 'L');
  const std::string cases[] = {
      "",
      "\r\n",
      "a\r\nb\r\n",
      "a\r\nb",
      "a\rb\nc\r\n\r",
      "\n\n\r\r\n",
      "VORLASK  TMP 0\r\nkept\r\n",
      "kept\r\n VORLASK  TMP\r\nVORLASK.TMP\r\n",
      long_line + "\r\nshort\r\n" + std::string(255, 'x') + "\r\n",
      std::string(250, ' ') + "VORLASK  TMP\r\n",  // the entry past character 255 is cut off, so kept
      std::string("a\r\n\x1a") + "after\r\n",
      std::string("a\x1a") + "b",
      "\x1a",
      "a\r\x1a",
      std::string("nul\0byte\r\n", 10),
  };
  for (const std::string& capture : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
      StringSink sink(capture);
      EXPECT_EQ(Filtered(capture, chunk, sink), LineByLine(capture)) << "chunk " << chunk << ": " << capture;
    }
  }
}

TEST(ListingFilter, RandomCapturesInRandomChunksMatch) {
  std::mt19937 random(7);  // a fixed seed: the same captures every run
  const char alphabet[] = {'a', ' ', '\r', '\n', '\x1a', 'V', 'T'};
  for (int round = 0; round < 2000; ++round) {
    std::string capture;
    const std::uint32_t length = static_cast<std::uint32_t>(random() % 600);
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint32_t pick = static_cast<std::uint32_t>(random() % 40);
      if (pick < 7) {
        capture += alphabet[pick];
      } else {
        capture += pick < 9 ? "VORLASK  TMP" : pick < 12 ? "\r\n" : pick < 13 ? std::string(200, 'x') : "x";
      }
    }
    StringSink sink(capture);
    ASSERT_EQ(Filtered(capture, 1 + random() % 64, sink), LineByLine(capture)) << capture;
  }
}

// A listing of unchanged lines, however it is split, is one range; the capture's
// own entry splits it in two.
TEST(ListingFilter, UnchangedLinesComeAsOneRangeEach) {
  const std::string before = "one\r\ntwo\r\n", after = "three\r\n";
  StringSink whole(before);
  EXPECT_EQ(Filtered(before, 3, whole), before);
  EXPECT_EQ(whole.copies, 1);
  const std::string capture = before + "VORLASK  TMP 0\r\n" + after;
  StringSink split(capture);
  EXPECT_EQ(Filtered(capture, 5, split), before + after);
  EXPECT_EQ(split.copies, 2);
}

// A sink that fails stops the filter, and the failure is reported at the end.
TEST(ListingFilter, AFailedStepIsReported) {
  class Failing final : public shell::ListingSink {
   public:
    bool Copy(std::uint64_t, std::uint64_t) override { return false; }
    bool Write(std::string_view) override { return false; }
  } sink;
  for (const std::string capture : {"a\r\nb\r\n", "long\rlines\r"}) {
    shell::ListingFilter filter(sink);
    filter.Feed(capture, 0);
    EXPECT_FALSE(filter.Finish()) << capture;
  }
}

}  // namespace
