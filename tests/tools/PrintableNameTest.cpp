/*
 * Checks how file names with control characters are turned into one printable line. One table of
 * names is used twice: each name is compared with its expected printed form, then bash evaluates
 * the quoted forms and must give back the original names. A second table covers WithPrintableName,
 * which does the same for a name inside a longer message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PrintableName.h"
#include "WaveFixtures.h"

namespace {

struct NameCase {
  const char* label;
  std::string name;
  std::string printed;
};

const NameCase kNames[] = {NameCase{"Plain", "music/song.wav", "music/song.wav"},
                           NameCase{"Space", "with space.wav", "with space.wav"},
                           NameCase{"QuotesAndBackslash", "it's \"a\\b\".wav", "it's \"a\\b\".wav"},
                           NameCase{"Utf8", "caf\xc3\xa9 \xe2\x99\xaa.wav", "caf\xc3\xa9 \xe2\x99\xaa.wav"},
                           NameCase{"Empty", "", ""},
                           NameCase{"Newline", "two\nlines.wav", "$'two\\nlines.wav'"},
                           NameCase{"TabAndReturn", "a\tb\r.wav", "$'a\\tb\\r.wav'"},
                           NameCase{"EscapeSequence", "\x1b[31mred.wav", "$'\\x1b[31mred.wav'"},
                           NameCase{"ControlBeforeADigit", std::string("\x01") + "2.wav", "$'\\x012.wav'"},
                           NameCase{"Delete", "del\x7f.wav", "$'del\\x7f.wav'"},
                           NameCase{"QuoteAndBackslashBesideANewline", "it's\\\n", "$'it\\'s\\\\\\n'"},
                           NameCase{"Utf8BesideANewline", "caf\xc3\xa9\n.wav", "$'caf\xc3\xa9\\n.wav'"}};

class PrintableNames : public testing::TestWithParam<NameCase> {};

TEST_P(PrintableNames, PrintOnOneLineAndOrdinaryNamesAsTheyAre) {
  EXPECT_EQ(PrintableName(GetParam().name), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Names, PrintableNames, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// bash reads each quoted name back as the name itself, so a user can paste
// it into a command line.
TEST(PrintableNamesInBash, ReadBackAsTheNames) {
  std::string script;
  std::vector<std::string> quoted;
  for (const NameCase& c : kNames) {
    // Names printed unchanged are not shell-quoted, so bash would split one such as "with
    // space.wav" into two arguments.
    if (PrintableName(c.name) == c.name) continue;
    // Each name ends with a NUL, not a newline, because the names themselves contain newlines.
    script += "printf '%s\\0' " + PrintableName(c.name) + "\n";
    quoted.push_back(c.name);
  }
  // Without this, a PrintableName that quoted nothing would give an empty script and two equal
  // empty lists.
  ASSERT_GE(quoted.size(), 5u);
  wavefixtures::TempFolder folder;
  FILE* bash = ::popen(("bash " + folder.Write("print.sh", script)).c_str(), "r");
  ASSERT_NE(bash, nullptr);
  std::string read;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) read.append(buffer, got);
  EXPECT_EQ(::pclose(bash), 0);
  std::vector<std::string> names;
  for (std::size_t start = 0, end; (end = read.find('\0', start)) != std::string::npos; start = end + 1) {
    names.push_back(read.substr(start, end - start));
  }
  EXPECT_EQ(names, quoted);
}

struct TextCase {
  const char* label;
  std::string text;
  std::string name;
  std::string printed;
};

class TextsWithNames : public testing::TestWithParam<TextCase> {};

TEST_P(TextsWithNames, ShowEveryOccurrenceOfTheNamePrintable) {
  EXPECT_EQ(WithPrintableName(GetParam().text, GetParam().name), GetParam().printed);
}

// Only the name is rewritten: a newline elsewhere in the text stays, and an empty name, which
// would match at every position, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextsWithNames,
    testing::Values(TextCase{"OrdinaryName", "a b.mp3 is damaged: a b.mp3", "a b.mp3", "a b.mp3 is damaged: a b.mp3"},
                    TextCase{"EveryOccurrence", "x\ny.mp3 is damaged: x\ny.mp3", "x\ny.mp3",
                             "$'x\\ny.mp3' is damaged: $'x\\ny.mp3'"},
                    TextCase{"OtherNewlinesStay", "first\nx\ny.mp3\n", "x\ny.mp3", "first\n$'x\\ny.mp3'\n"},
                    TextCase{"NameAbsent", "nothing here", "x\ny", "nothing here"},
                    TextCase{"EmptyName", "text\n", "", "text\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

}  // namespace
