/*
 * Checks the Text string type, which holds at most 255 characters, and the helpers that convert
 * and trim it. Operations that overrun the limit or the end of the text are expected to clip or do
 * nothing, not fail. The number rule is a table of NumberCase rows, each run as its own named test
 * against both TextToInt and IsNumberText.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

using common::Text;

TEST(Text, JoiningStoringAndAppendingCutAt255) {
  std::string long_string(300, 'x');
  Text stored(long_string);
  EXPECT_EQ(stored.Length(), 255u);
  Text a(std::string(200, 'a'));
  Text joined = a + Text(std::string(100, 'b'));
  EXPECT_EQ(joined.Length(), 255u);
  // Positions count from 0, so 254 is the last one: 200 of 'a', then the 55 of 'b' that still fit.
  EXPECT_EQ(joined.At(254), 'b');
  joined.Append('c');
  // The text was already full, so the appended 'c' is dropped and the last character stays.
  EXPECT_EQ(joined.Last(), 'b');
}

TEST(Text, CopyAndDeletePastTheEnd) {
  Text t("HELLO");
  // Starts at position 3 and asks for 10, but just two characters are left.
  EXPECT_EQ(t.Copy(3, 10), "LO");
  EXPECT_EQ(t.Copy(5, 1), "");
  EXPECT_EQ(t.At(9), 0);
  // A start beyond the five characters changes nothing, while an oversized count, as below,
  // deletes up to the end.
  t.Delete(7, 2);
  EXPECT_EQ(t, "HELLO");
  t.Delete(1, 100);
  EXPECT_EQ(t, "H");
}

TEST(Text, ComparisonIsExact) {
  EXPECT_FALSE(Text("abc") == Text("ABC"));
  EXPECT_FALSE(Text("abc") == Text("abc "));
  EXPECT_TRUE(Text("abc") == "abc");
}

// An invalid text converts to 0, so the value alone cannot tell it from a real zero; the valid
// flag can.
struct NumberCase {
  const char* text;
  std::int32_t value;
  bool valid;
};

class TextToIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToIntTest, FollowsTheNumberRule) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(common::TextToInt(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(common::IsNumberText(c.text), c.valid) << '"' << c.text << '"';
}

// The limits matter here: 2147483647 is accepted, while 2147483648 is refused with 0 instead of
// wrapping to a negative number. A sign goes before the $ of a hex number, so "-$10" is -16.
INSTANTIATE_TEST_SUITE_P(Cases, TextToIntTest,
                         ::testing::Values(NumberCase{"42", 42, true}, NumberCase{"  42", 42, true},
                                           NumberCase{"42 ", 0, false}, NumberCase{"", 0, false},
                                           NumberCase{"   ", 0, false}, NumberCase{"-1", -1, true},
                                           NumberCase{"+7", 7, true}, NumberCase{"$F", 15, true},
                                           NumberCase{"$ff", 255, true}, NumberCase{"-$10", -16, true},
                                           NumberCase{"$", 0, false}, NumberCase{"-", 0, false},
                                           NumberCase{"5x", 0, false}, NumberCase{"2147483647", 2147483647, true},
                                           NumberCase{"-2147483648", INT32_MIN, true},
                                           NumberCase{"2147483648", 0, false}, NumberCase{"99999999999999999999", 0, false},
                                           NumberCase{"\t5", 0, false}, NumberCase{"1 2", 0, false},
                                           NumberCase{"$7FFFFFFF", 2147483647, true}),
                         [](const ::testing::TestParamInfo<NumberCase>& param_info) {
                           // The text itself, with what a test name cannot hold spelled out.
                           std::string name = std::to_string(param_info.index) + "_";
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique and not empty. The index in front covers the empty text, which
                           // becomes "3_"; "-$10" becomes "9_MinusHex10".
                           for (const char* p = param_info.param.text; *p; ++p) {
                             const char c = *p;
                             if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                               name += c;
                             } else {
                               name += c == ' ' ? "Blank" : c == '-' ? "Minus" : c == '+' ? "Plus" : c == '$' ? "Hex" : "X";
                             }
                           }
                           return name;
                         });

TEST(TextHelpers, UpperTrimDigitsAndIntToText) {
  // The byte 0x82 is outside ASCII and must come through unchanged.
  EXPECT_EQ(common::UpperText(Text("dir /w \x82")), "DIR /W \x82");
  EXPECT_EQ(common::Trim(Text("  a b  ")), "a b");
  // Trimming removes blanks but not tabs.
  EXPECT_EQ(common::Trim(Text("\ta\t")), "\ta\t");
  EXPECT_EQ(common::TrimLeft(Text("  a ")), "a ");
  EXPECT_EQ(common::TrimRight(Text("  a ")), "  a");
  EXPECT_TRUE(common::IsDigit('0'));
  EXPECT_FALSE(common::IsDigit('a'));
  EXPECT_EQ(common::IntToText(-32768), "-32768");
  EXPECT_EQ(common::IntToText(0), "0");
  EXPECT_EQ(common::IntToText(120), "120");
}
