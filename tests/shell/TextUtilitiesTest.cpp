/*
 * Checks the text conversions against tables of input and expected output: EscapeText(),
 * UnescapeText() and PercentEncode(). The escape table also runs each input back through
 * UnescapeText(), and a final test does the same with all 256 byte values. The functions work on
 * bytes, so the tables hold NULs and bytes that are not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextUtilities.h"

namespace {

using namespace std::string_literals;

// Strings and not char pointers, so that a NUL can stand inside; such literals need the s suffix,
// or they would end at the NUL.
struct Case {
  const char* name;
  std::string input;
  std::string output;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class EscapeTextTest : public testing::TestWithParam<Case> {};

TEST_P(EscapeTextTest, EscapesAndRoundTrips) {
  EXPECT_EQ(EscapeText(GetParam().input), GetParam().output);
  EXPECT_EQ(UnescapeText(EscapeText(GetParam().input)), GetParam().input);
}

// A CR directly followed by LF becomes "\n", while either one alone becomes a hex escape. In
// "\r\r\n" the first CR has no LF after it and gives "\x0D"; the remaining pair gives "\n".
INSTANTIATE_TEST_SUITE_P(
    Table, EscapeTextTest,
    testing::Values(Case{"Empty", "", ""}, Case{"Plain", "Hello world!", "Hello world!"},
                    Case{"EqualsSign", "a=b", "a\\x3Db"}, Case{"CrLf", "\r\n", "\\n"},
                    Case{"LfCr", "\n\r", "\\x0A\\x0D"}, Case{"LoneCrAtEnd", "a\r", "a\\x0D"},
                    Case{"CrCrLf", "\r\r\n", "\\x0D\\n"}, Case{"Tab", "\t", "\\t"}, Case{"Backslash", "\\", "\\\\"},
                    Case{"Quotes", "\"'", "\\x22\\x27"}, Case{"Comma", ",", "\\x2C"}, Case{"Nul", "a\0b"s, "a\\x00b"},
                    Case{"LowControls", "\x01\x08\x0B\x0C\x0E\x1F", "\\x01\\x08\\x0B\\x0C\\x0E\\x1F"},
                    Case{"Delete", "\x7F", "\x7F"}, Case{"Space", " ", " "},
                    Case{"Utf8Path", "/home/ユーザー/音.wav", "/home/ユーザー/音.wav"},
                    // The second byte of this double-byte character is a backslash.
                    Case{"ShiftJisWithBackslash", "\x95\x5C", "\x95\\\\"}, Case{"HighBytes", "\x80\xFF", "\x80\xFF"}),
    CaseName);

class UnescapeTextTest : public testing::TestWithParam<Case> {};

TEST_P(UnescapeTextTest, Unescapes) { EXPECT_EQ(UnescapeText(GetParam().input), GetParam().output); }

// "\x" takes two hex digits or none: for "\x4Z" the prefix is dropped and "4Z" stays as text. A
// backslash at the very end turns into a NUL byte, so "ab\" gives three bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, UnescapeTextTest,
    testing::Values(Case{"Empty", "", ""}, Case{"HexUpper", "\\x4A", "J"}, Case{"HexLower", "\\x4a", "J"},
                    Case{"HexNotHex", "\\xZZ", "ZZ"}, Case{"HexOneDigitThenNonHex", "\\x4Z", "4Z"},
                    Case{"HexAtEnd", "\\x", ""}, Case{"HexOneDigitAtEnd", "\\x4", "4"},
                    Case{"HexHighByte", "\\xFF", "\xFF"}, Case{"HexZero", "\\x00", "\0"s},
                    Case{"NewlineIsCrLf", "\\n", "\r\n"}, Case{"Letters", "\\a\\b\\f\\r\\t\\v", "\a\b\f\r\t\v"},
                    Case{"OtherByte", "\\q", "q"}, Case{"Quote", "\\\"", "\""}, Case{"TwoBackslashes", "\\\\", "\\"},
                    Case{"TrailingBackslash", "ab\\", "ab\0"s}, Case{"PlainTextWithEquals", "a=b", "a=b"}),
    CaseName);

class PercentEncodeTest : public testing::TestWithParam<Case> {};

TEST_P(PercentEncodeTest, Encodes) { EXPECT_EQ(PercentEncode(GetParam().input), GetParam().output); }

// Encoding does not recognise text that is already encoded: the percent sign of "%41" is encoded
// again, giving "%2541", so it must be applied once.
INSTANTIATE_TEST_SUITE_P(Table, PercentEncodeTest,
                         testing::Values(Case{"Empty", "", ""}, Case{"Ampersand", "a&b", "a%26b"},
                                         Case{"Percent", "50%", "50%25"}, Case{"SpaceKept", "a b", "a b"},
                                         Case{"QueryKept", "http://x/?a=b/c:d", "http://x/?a=b/c:d"},
                                         Case{"QuoteApostropheComma", "\"',", "%22%27%2C"},
                                         Case{"Controls", "\t\r\n\x1F"s, "%09%0D%0A%1F"}, Case{"Nul", "\0"s, "%00"},
                                         Case{"ExistingEscape", "%41", "%2541"},
                                         Case{"HighBytesKept", "\x80\xFF音", "\x80\xFF音"}),
                         CaseName);

TEST(EscapeTextProperty, EveryByteRoundTripsAndEscapedTextIsOneSafeLine) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // In ascending order LF (10) comes before CR (13) with other bytes between them, so the CR LF
  // pair and a CR at the end are added by hand.
  all += "\r\n\r";
  const std::string escaped = EscapeText(all);
  EXPECT_EQ(UnescapeText(escaped), all);
  for (const char c : escaped) {
    // Where char is signed, bytes from 0x80 up are negative and would wrongly count as below 32.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 32 || c == '"' || c == '\'' || c == ',' || c == '=') << "byte " << int(byte);
  }
}

}  // namespace
