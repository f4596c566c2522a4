/*
 * Checks that desktop entries survive the way through a file. An entry is filled, written to a
 * temporary folder and validated, and its Exec value is then split back into arguments and
 * compared with what went in. A table of awkward program paths drives this round trip; two single
 * tests cover a value that must be refused and the exact text after escaping.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DesktopEntry.h"
#include "ShellTestSupport.h"

namespace {

struct ProgramCase {
  const char* name;
  const char16_t* path;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ExecQuotingTest : public testing::TestWithParam<ProgramCase> {};

// Whatever the path holds, a launcher starts exactly that program with the
// clicked file, and the entry is valid.
TEST_P(ExecQuotingTest, LauncherGetsTheProgramPathBack) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString program = QString::fromUtf16(GetParam().path);
  DesktopEntry entry;
  entry.SetString(QStringLiteral("Type"), QStringLiteral("Application"));
  entry.SetString(QStringLiteral("Name"), QStringLiteral("Test"));
  // Each of the two arguments must come back whole, the first despite its blank. The percent sign
  // in 50% is literal text, while the last parameter is a field code and has to stay %f.
  entry.SetExec(program, {QStringLiteral("--flag value"), QStringLiteral("50%")}, QStringLiteral("%f"));
  const QString path = folder.path() + QStringLiteral("/test.desktop");
  ASSERT_TRUE(entry.WriteTo(path));
  EXPECT_EQ(ValidateDesktopFile(path), QString());
  const std::optional<QString> exec = DesktopEntryValue(path, QStringLiteral("Exec"));
  // An assertion, because the optional is dereferenced below.
  ASSERT_TRUE(exec);
  EXPECT_EQ(ParseExec(*exec),
            (QStringList{program, QStringLiteral("--flag value"), QStringLiteral("50%"), QStringLiteral("%f")}))
      << exec->toStdString();
}

// The Backslashes path ends in a backslash, which would swallow a closing quote if left unescaped.
// EscapeLookalikes holds a real backslash followed by a letter, which must not come back as a
// blank, a line end or a tab.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecQuotingTest,
    testing::Values(ProgramCase{"Plain", u"/usr/bin/ruvowf"}, ProgramCase{"Spaces", u"/home/a b/My Programs/ruvowf"},
                    ProgramCase{"DoubleQuote", u"/tmp/a\"b"}, ProgramCase{"Apostrophe", u"/tmp/it's"},
                    ProgramCase{"Backslashes", u"/tmp/a\\b\\\\c\\"}, ProgramCase{"Dollar", u"/tmp/$HOME/${x}"},
                    ProgramCase{"Backtick", u"/tmp/`rm -rf x`"}, ProgramCase{"Percent", u"/tmp/100%/%f/%%"},
                    ProgramCase{"ShellSpecials", u"/tmp/a;b&c|d>e<f*?#()~"},
                    ProgramCase{"Unicode", u"/home/ユーザー/音楽 ツール/ruvowf"},
                    ProgramCase{"TabAndNewline", u"/tmp/a\tb\nc\rd"},
                    ProgramCase{"EscapeLookalikes", u"/tmp/\\s\\n\\t"},
                    ProgramCase{"Everything", u"/tmp/ \"'\\$`%;=[]{} ü/x"}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

TEST(DesktopEntryTest, ValueWithAControlCharacterIsNeverWritten) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  DesktopEntry entry;
  entry.SetString(QStringLiteral("Type"), QStringLiteral("Application"));
  // Joined from two literals because a hex escape takes in every hex digit after it: \x01b would
  // be the single character 0x1B.
  entry.SetExec(QStringLiteral("/tmp/a\x01") + QStringLiteral("b"), {}, QStringLiteral("%f"));
  EXPECT_FALSE(entry.IsValid());
  const QString path = folder.path() + QStringLiteral("/bad.desktop");
  EXPECT_FALSE(entry.WriteTo(path));
  EXPECT_FALSE(QFile::exists(path));
}

TEST(DesktopEntryTest, StringAndListValuesAreEscaped) {
  DesktopEntry entry;
  entry.SetString(QStringLiteral("Name"), QStringLiteral(" lead\\x"));
  entry.SetList(QStringLiteral("Keywords"), {QStringLiteral("a;b"), QStringLiteral("c")});
  // The leading blank becomes \s and the backslash is doubled. The semicolon inside a;b is escaped
  // because a bare one ends a list item.
  EXPECT_EQ(entry.ToText(), QByteArray("[Desktop Entry]\nName=\\slead\\\\x\nKeywords=a\\;b;c;\n"));
}

}  // namespace
