/*
 * Checks how SettingsStore keeps named values in a file of Name=Value lines, and how SettingsList
 * splits such text. The store loads its file on first use, works in memory from then on, and saves
 * on Flush if something has changed; Changed and FlushError tell what is still unsaved and why a
 * save failed. Tests therefore put file content in place after SetUp has configured the store and
 * before the first read or write. A second store on the same folder plays the next run of the
 * program.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "SettingConversionError.h"
#include "SettingsList.h"
#include "SettingsStore.h"
#include "ShellTestSupport.h"

namespace {

using namespace std::string_literals;

// A store whose settings file is ruvowf.sys in a fresh folder.
class SettingsStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // These two calls only decide the path. The store must not load anything yet, because many
    // tests write the file after this point.
    store.SetProgramFileName(QStringLiteral("ruvowf"));
    store.SetInstallFolder(folder.path());
  }

  QString FilePath() const { return folder.path() + QStringLiteral("/ruvowf.sys"); }

  // A second store reading the same file, as the next run of the program.
  SettingsStore NextRun() const {
    SettingsStore next;
    next.SetProgramFileName(QStringLiteral("ruvowf"));
    next.SetInstallFolder(folder.path());
    return next;
  }

  // Members are destroyed in reverse order, so the folder declared first is still there while the
  // store goes away.
  QTemporaryDir folder;
  SettingsStore store;
};

TEST_F(SettingsStoreTest, SettingsFileReplacesTheExtensionOrAddsOne) {
  EXPECT_EQ(store.SettingsFilePath(), FilePath());
  store.SetProgramFileName(QStringLiteral("ruvowf.exe"));
  EXPECT_EQ(store.SettingsFilePath(), FilePath());
  store.SetProgramFileName(QStringLiteral("a.b.c"));
  // Only the last extension is replaced: a.b.c gives a.b.sys.
  EXPECT_EQ(store.SettingsFilePath(), folder.path() + QStringLiteral("/a.b.sys"));
}

TEST_F(SettingsStoreTest, RegistryKeyPathDefaultsToTheProgramFileName) {
  EXPECT_EQ(store.RegistryKeyPath(), QStringLiteral("ruvowf"));
  store.SetRegistryKeyPath(QStringLiteral("Korvane\\ruvowf"));
  EXPECT_EQ(store.RegistryKeyPath(), QStringLiteral("Korvane\\ruvowf"));
}

TEST_F(SettingsStoreTest, MissingFileStartsEmptyAndIsCreatedOnFlush) {
  EXPECT_EQ(store.ReadSetting(QStringLiteral("LoadFile")), QString());
  store.WriteSetting(QStringLiteral("LoadFile"), QStringLiteral("/home/ユーザー/曲 1.wav"));
  EXPECT_TRUE(store.Flush());
  // The file is UTF-8 and its lines end in CR LF, whatever the platform's own line ending is.
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("LoadFile=/home/ユーザー/曲 1.wav\r\n"));
  EXPECT_EQ(NextRun().ReadSetting(QStringLiteral("LoadFile")), QStringLiteral("/home/ユーザー/曲 1.wav"));
}

TEST_F(SettingsStoreTest, NameWithEqualsSignIsEscapedAndReadBack) {
  store.WriteSetting(QStringLiteral("a=b"), QStringLiteral("value"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("a=b")), QStringLiteral("value"));
  ASSERT_TRUE(store.Flush());
  // An equals sign separates name and value, so one inside the name is stored as \x3D, its
  // hexadecimal character code, and turned back on reading.
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("a\\x3Db=value\r\n"));
  EXPECT_EQ(NextRun().ReadSetting(QStringLiteral("a=b")), QStringLiteral("value"));
}

TEST_F(SettingsStoreTest, ValueWithCrLfIsStoredOnOneLine) {
  store.WriteSetting(QStringLiteral("Text"), QStringLiteral("one\r\ntwo"));
  ASSERT_TRUE(store.Flush());
  // The CR LF pair is stored as a backslash and the letter n, so the value cannot break its own
  // line. Reading restores both characters.
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("Text=one\\ntwo\r\n"));
  EXPECT_EQ(NextRun().ReadSetting(QStringLiteral("Text")), QStringLiteral("one\r\ntwo"));
}

TEST_F(SettingsStoreTest, NamesMatchIgnoringCaseAndTheLatestSpellingIsKept) {
  store.WriteSetting(QStringLiteral("@Stereo2"), QStringLiteral("1"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("@STEREO2")), QStringLiteral("1"));
  store.WriteSetting(QStringLiteral("@STEREO2"), QStringLiteral("0"));
  store.WriteSetting(QStringLiteral("Ärger"), QStringLiteral("x"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("äRGER")), QStringLiteral("x"));
  ASSERT_TRUE(store.Flush());
  // The second write replaced the name as well as the value, leaving one line with the latest
  // spelling. Ignoring case also covers letters beyond ASCII, as Ä and ä show.
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("@STEREO2=0\r\nÄrger=x\r\n"));
}

TEST_F(SettingsStoreTest, NamesInAnotherEncodingMatchOnlyByteForByte) {
  // Two Shift-JIS names, neither of them UTF-8.
  ASSERT_TRUE(WriteAll(FilePath(), "\x82\xA0=first\r\n\x82\xA2=second\r\nAbc\xFF=third\r\n"));
  SettingsList list = SettingsList::FromText(std::string(ReadAll(FilePath()).toStdString()));
  EXPECT_EQ(list.Value("\x82\xA2"), "second");
  // This name is not in the file. It would wrongly match if bytes that are not UTF-8 were all
  // decoded to the same replacement character before comparing.
  EXPECT_EQ(list.Value("\x82\xA4"), "");
  // ASCII letters still match in either case, even next to a byte that is not UTF-8.
  EXPECT_EQ(list.Value("aBC\xFF"), "third");
}

TEST_F(SettingsStoreTest, FirstMatchingLineWinsAndOtherLinesSurvive) {
  ASSERT_TRUE(WriteAll(FilePath(), "# comment\r\nKey=first\nkey=second\r\n\r\nOther=1\rNoEquals"));
  store.WriteSetting(QStringLiteral("KEY"), QStringLiteral("new"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("key")), QStringLiteral("new"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("NoEquals")), QString());
  ASSERT_TRUE(store.Flush());
  // The write changes the first match, Key, and leaves the later key line as it was. Saving turns
  // the single LF, the single CR and the missing last break into CR LF, and keeps the comment, the
  // blank line and the line without an equals sign.
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("# comment\r\nKEY=new\r\nkey=second\r\n\r\nOther=1\r\nNoEquals\r\n"));
}

TEST_F(SettingsStoreTest, NulByteEndsTheText) {
  // The length is given because a plain C string would end at the NUL: 5 bytes for the first line,
  // 3 for B=2, 1 for the NUL and 5 for the rest make 14. C=3 has no line break before it, so it
  // belongs to B's line and is not found as a setting.
  ASSERT_TRUE(WriteAll(FilePath(), QByteArray("A=1\r\nB=2\0C=3\r\n", 14)));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("B")), QStringLiteral("2"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("C")), QString());
}

TEST_F(SettingsStoreTest, NulBytesEndOnlyTheirOwnValueAndAreSavedBackAsTheyWere) {
  const QByteArray text("A=1\r\nB=2\0junk\r\nC=3\r\n", 20);
  ASSERT_TRUE(WriteAll(FilePath(), text));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("B")), QStringLiteral("2"));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("C")), QStringLiteral("3")) << "the line after is read";
  store.WriteSetting(QStringLiteral("D"), QStringLiteral("4"));
  ASSERT_TRUE(store.Flush());
  // The bytes after the NUL are hidden from readers but still belong to the line, so they are
  // written back unchanged, and the new setting follows at the end.
  EXPECT_EQ(ReadAll(FilePath()), text + QByteArray("D=4\r\n"));
}

TEST_F(SettingsStoreTest, EmptyValueRemovesTheLineAndAbsentNameStaysUnchanged) {
  ASSERT_TRUE(WriteAll(FilePath(), "A=1\r\nB=2\r\n"));
  store.WriteSetting(QStringLiteral("Absent"), QString());
  EXPECT_FALSE(store.Changed());
  // Writing an empty value takes the whole line out instead of leaving `A=` behind, and the name
  // is matched ignoring case.
  store.WriteSetting(QStringLiteral("a"), QString());
  EXPECT_TRUE(store.Changed());
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("B=2\r\n"));
}

TEST_F(SettingsStoreTest, WritingTheStoredValueChangesNothingAndFlushLeavesTheFileAlone) {
  ASSERT_TRUE(WriteAll(FilePath(), "Name=Value\r\n"));
  // Only the value decides whether this is a change: a different spelling of the name with the
  // same value leaves the stored spelling in place.
  store.WriteSetting(QStringLiteral("name"), QStringLiteral("Value"));
  EXPECT_FALSE(store.Changed());
  // A flush with nothing changed must not even look at the file: make it
  // impossible to replace and check that the flush still succeeds.
  QFile::setPermissions(FilePath(), QFileDevice::ReadOwner);
  EXPECT_TRUE(store.Flush());
  QFile::setPermissions(FilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("Name=Value\r\n"));
}

TEST_F(SettingsStoreTest, FlushWithoutAnyAccessWritesNothing) {
  EXPECT_TRUE(store.Flush());
  EXPECT_FALSE(QFile::exists(FilePath()));
}

TEST_F(SettingsStoreTest, ReadSettingOrDefaultStoresTheDefaultOnlyWhenAbsent) {
  ASSERT_TRUE(WriteAll(FilePath(), "HELPWEB=http://stored/\r\n"));
  EXPECT_EQ(store.ReadSettingOrDefault(QStringLiteral("HELPWEB"), QStringLiteral("http://default/")),
            QStringLiteral("http://stored/"));
  EXPECT_FALSE(store.Changed());
  // The default becomes part of the store, so the next flush writes it to the file like any other
  // setting.
  EXPECT_EQ(store.ReadSettingOrDefault(QStringLiteral("HELPFILE"), QStringLiteral("ruvowf.HLP")),
            QStringLiteral("ruvowf.HLP"));
  EXPECT_TRUE(store.Changed());
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("HELPWEB=http://stored/\r\nHELPFILE=ruvowf.HLP\r\n"));
}

TEST_F(SettingsStoreTest, ReadOnlyFileIsReadButNotReplacedAndTheFailureSaysWhy) {
  ASSERT_TRUE(WriteAll(FilePath(), "LoadFile=/old.wav\r\n@mono1=1\r\n"));
  // Replacing a file by renaming another over it needs write access to the folder, not to the
  // file. The read-only mark therefore has to be respected by an explicit refusal, with the
  // content and the permissions left as they were.
  ASSERT_TRUE(QFile::setPermissions(FilePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  const QFileDevice::Permissions permissions = QFile::permissions(FilePath());
  EXPECT_EQ(store.ReadSetting(QStringLiteral("LoadFile")), QStringLiteral("/old.wav"));
  EXPECT_EQ(store.ReadIntSetting(QStringLiteral("@mono1"), 0), 1) << "a stored choice comes up as stored";
  store.WriteSetting(QStringLiteral("LoadFile"), QStringLiteral("/new.wav"));
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.FlushError(), FilePath() + QStringLiteral(": the file is read-only"));
  EXPECT_TRUE(store.Changed());
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("LoadFile=/old.wav\r\n@mono1=1\r\n"));
  EXPECT_EQ(QFile::permissions(FilePath()), permissions);
}

TEST_F(SettingsStoreTest, AFolderThatIsGoneFailsTheSaveWithTheSystemsReason) {
  // A folder that does not exist loads as an empty store, so the failure appears only at the
  // flush.
  store.SetInstallFolder(folder.path() + QStringLiteral("/gone"));
  store.WriteSetting(QStringLiteral("LoadFile"), QStringLiteral("/new.wav"));
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.FlushError(), store.SettingsFilePath() + QStringLiteral(": No such file or directory"));
  EXPECT_TRUE(store.Changed());
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeWrittenFailsTheSaveWithTheSystemsReason) {
  ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  store.WriteSetting(QStringLiteral("LoadFile"), QStringLiteral("/new.wav"));
  const bool saved = store.Flush();
  // Access is given back before any check, so that neither the skip nor a failure leaves a folder
  // that QTemporaryDir cannot clear.
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // An account such as root is not held back by the permission bits; the save then succeeds and
  // there is no failure to examine.
  if (saved) GTEST_SKIP() << "this user writes into any folder";
  EXPECT_TRUE(store.FlushError().startsWith(FilePath() + QStringLiteral(": "))) << store.FlushError().toStdString();
  // The 2 stands for the colon and the space, so some reason must follow them.
  EXPECT_GT(store.FlushError().size(), FilePath().size() + 2);
  // Nothing is written in between: the failed flush kept the change, so a retry saves it and
  // clears the earlier error.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(store.FlushError(), QString());
}

TEST_F(SettingsStoreTest, WriteIntSettingStoresDecimalText) {
  store.WriteIntSetting(QStringLiteral("N"), -42);
  EXPECT_EQ(store.ReadSetting(QStringLiteral("N")), QStringLiteral("-42"));
  EXPECT_EQ(store.ReadIntSetting(QStringLiteral("N"), 7), -42);
  EXPECT_EQ(store.ReadIntSetting(QStringLiteral("Absent"), 7), 7);
  // ReadIntSetting hands back its fallback without storing it, unlike ReadSettingOrDefault.
  EXPECT_FALSE(store.ReadSetting(QStringLiteral("Absent")).size());
}

// A full disk while saving: the file size limit makes the write fail
// half-way, whoever runs the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignoring it makes the write past the limit fail with an
    // error instead, and this has to be in place before the limit drops.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. With the hard limit untouched, the destructor can raise it
    // again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so it is never in force together with the old signal handler.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(SettingsStoreTest, FailedSaveKeepsTheOldFileAndTheChanges) {
  ASSERT_TRUE(WriteAll(FilePath(), "Keep=this\r\n"));
  store.WriteSetting(QStringLiteral("Long"), QString(4096, u'x'));
  {
    // The 4096 letters cannot fit into 100 bytes. The limit holds for each file the process
    // writes, so the block lifts it before the checks and the second flush.
    FileSizeLimit limit(100);
    EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("Keep=this\r\n"));
  // Hidden files are listed too, so a partial copy left over from the failed save would show up
  // here.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ruvowf.sys")});
  EXPECT_TRUE(store.Changed());
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(NextRun().ReadSetting(QStringLiteral("Long")), QString(4096, u'x'));
}

TEST_F(SettingsStoreTest, UnreadableFileStartsEmptyOnce) {
  // A folder where the file should be cannot be read, and is not retried.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ruvowf.sys")));
  EXPECT_EQ(store.ReadSetting(QStringLiteral("A")), QString());
  store.WriteSetting(QStringLiteral("A"), QStringLiteral("1"));
  // A file cannot take the place of the folder, so the save fails, yet the value stays readable
  // from memory.
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.ReadSetting(QStringLiteral("A")), QStringLiteral("1"));
}

// `value` counts only in rows where `valid` is true; the other rows hold 0 as a filler.
struct IntCase {
  const char* name;
  const char* stored;
  bool valid;
  int value;
};
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class ReadIntSettingTest : public testing::TestWithParam<IntCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    store.SetProgramFileName(QStringLiteral("ruvowf"));
    store.SetInstallFolder(folder.path());
    // LoadMenuChecked looks for the object name with @ in front, so this one setting serves both
    // tests: the direct read and the action named Item.
    store.WriteSetting(QStringLiteral("@Item"), QString::fromUtf8(GetParam().stored));
  }
  QTemporaryDir folder;
  SettingsStore store;
};

TEST_P(ReadIntSettingTest, ConvertsOrRaises) {
  if (GetParam().valid) {
    // The fallback 99 differs from the value of each row, so falling back instead of converting
    // would be noticed.
    EXPECT_EQ(store.ReadIntSetting(QStringLiteral("@Item"), 99), GetParam().value);
  } else {
    // The fallback is for absent names. A text that is present but no integer raises an error.
    EXPECT_THROW(store.ReadIntSetting(QStringLiteral("@Item"), 99), SettingConversionError);
  }
}

TEST_P(ReadIntSettingTest, LoadMenuCheckedAppliesOnlyIntegers) {
  // Both starting states are needed: a text that is no integer must leave the item as it was, and
  // a valid one must override it. A number other than zero means checked, so -12 counts as well as
  // 1.
  for (const bool initial : {false, true}) {
    QAction item;
    item.setObjectName(QStringLiteral("Item"));
    item.setCheckable(true);
    item.setChecked(initial);
    store.LoadMenuChecked(item);
    EXPECT_EQ(item.isChecked(), GetParam().valid ? GetParam().value != 0 : initial);
  }
}

// Decimal text may carry a sign and leading zeros and must fit a 32-bit int. A dollar sign starts
// hexadecimal, taken as a 32-bit pattern: $1F is 16 + 15 = 31 and $FFFFFFFF is -1, while
// $100000000 needs a 33rd bit and is refused. The Min row is written as a subtraction because the
// literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadIntSettingTest,
    testing::Values(IntCase{"Zero", "0", true, 0}, IntCase{"One", "1", true, 1}, IntCase{"Plus", "+7", true, 7},
                    IntCase{"Minus", "-12", true, -12}, IntCase{"LeadingZeros", "007", true, 7},
                    IntCase{"Max", "2147483647", true, 2147483647},
                    IntCase{"Min", "-2147483648", true, -2147483647 - 1}, IntCase{"Hex", "$1F", true, 31},
                    IntCase{"HexLower", "$ff", true, 255}, IntCase{"HexAllBits", "$FFFFFFFF", true, -1},
                    IntCase{"TooLarge", "2147483648", false, 0}, IntCase{"TooSmall", "-2147483649", false, 0},
                    IntCase{"HexTooLarge", "$100000000", false, 0}, IntCase{"DigitsThenLetter", "12a", false, 0},
                    IntCase{"Word", "yes", false, 0}, IntCase{"SignOnly", "-", false, 0},
                    IntCase{"DollarOnly", "$", false, 0}, IntCase{"HexNotHex", "$G", false, 0},
                    IntCase{"LeadingSpace", " 1", false, 0}, IntCase{"TrailingSpace", "1 ", false, 0},
                    IntCase{"Fraction", "1.5", false, 0}, IntCase{"CStyleHex", "0x10", false, 0}),
    [](const testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, MenuCheckedRoundTripsUnderTheObjectName) {
  QAction stereo;
  stereo.setObjectName(QStringLiteral("Stereo2"));
  stereo.setCheckable(true);
  stereo.setChecked(true);
  QAction mono;
  mono.setObjectName(QStringLiteral("mono1"));
  mono.setCheckable(true);
  store.SaveMenuChecked(stereo);
  store.SaveMenuChecked(mono);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadAll(FilePath()), QByteArray("@Stereo2=1\r\n@mono1=0\r\n"));

  SettingsStore next = NextRun();
  // Both items are turned away from their saved state, so the checks below pass only if loading
  // really sets them.
  stereo.setChecked(false);
  mono.setChecked(true);
  next.LoadMenuChecked(stereo);
  next.LoadMenuChecked(mono);
  EXPECT_TRUE(stereo.isChecked());
  EXPECT_FALSE(mono.isChecked());
}

TEST_F(SettingsStoreTest, MenuCheckedLeavesObjectsWithoutCheckedStateAlone) {
  QObject plain;
  plain.setObjectName(QStringLiteral("Plain"));
  store.SaveMenuChecked(plain);
  EXPECT_FALSE(store.Changed());
  store.WriteSetting(QStringLiteral("@Plain"), QStringLiteral("1"));
  store.LoadMenuChecked(plain);
  // QObject::setProperty adds a dynamic property when the class declares none of that name.
  // Loading must not do that, even with a stored value for the object.
  EXPECT_FALSE(plain.property("checked").isValid());
}

// The text and the lines are std::string and not char pointers, so that a row can hold a NUL byte;
// the s suffix in the table keeps the literal's full length.
struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class SettingsListLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(SettingsListLinesTest, SplitsLines) {
  EXPECT_EQ(SettingsList::FromText(GetParam().text).Lines(), GetParam().lines);
}

// CR LF is one break, while a single CR or LF is one each, so LF followed by CR gives two breaks
// with an empty line between them. A break at the very end starts no further line, but leading
// blank lines are kept: two CR LF pairs before an a give three lines.
INSTANTIATE_TEST_SUITE_P(Table, SettingsListLinesTest,
                         testing::Values(LinesCase{"Empty", "", {}}, LinesCase{"NoFinalBreak", "a=1", {"a=1"}},
                                         LinesCase{"CrLf", "a=1\r\nb=2\r\n", {"a=1", "b=2"}},
                                         LinesCase{"Lf", "a\nb\n", {"a", "b"}}, LinesCase{"Cr", "a\rb", {"a", "b"}},
                                         LinesCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                                         LinesCase{"BlankLinesKept", "\r\n\r\na", {"", "", "a"}},
                                         LinesCase{"NulStaysInItsLine", "a\0b\nc"s, {"a\0b"s, "c"}}),
                         [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

}  // namespace
