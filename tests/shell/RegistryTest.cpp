/*
 * Checks the registry-style calls on top of ordinary desktop facilities: user values live in a
 * .conf file below the generic config folder, and a machine key for a file extension answers with
 * its MIME type. The fixture sets a key per test and works out the matching file path, so a test
 * can check both the value read and whether a file came into being.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "Registry.h"
#include "RegistryValueError.h"
#include "Settings.h"

namespace {

QString ConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

// Each test works on a key of its own, so no test sees another's records.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
    // The key path is shared by the whole process, so it has to be set again before each test. Its
    // backslash becomes a folder level: test X gets KorvaneRegistryTest/X.conf.
    SetRegistryKeyPath(QStringLiteral("KorvaneRegistryTest\\") + test);
    keyFile = ConfigHome() + QStringLiteral("/KorvaneRegistryTest/") + test + QStringLiteral(".conf");
  }
  QString keyFile;
};

TEST_F(RegistryTest, ConfigurationIsTheTemporaryOne) {
  // The other tests write below this folder, so it has to lie under the HOME set up for the run.
  EXPECT_TRUE(ConfigHome().startsWith(qEnvironmentVariable("HOME")));
  EXPECT_NE(qEnvironmentVariable("HOME"), QStringLiteral("/root"));
}

TEST_F(RegistryTest, ValuesRoundTripInTheProgramsKeyFile) {
  EXPECT_EQ(ReadRegValue(QStringLiteral("Path")), QString());
  // Reading alone must not create the key's file.
  EXPECT_FALSE(QFile::exists(keyFile));
  // One value combines what an INI-style file has to quote or escape: quotes, backslash, percent
  // sign, semicolon, equals sign, comma and line break, along with letters beyond ASCII.
  const QString path = QStringLiteral("/home/ユーザー/a b/\"ruvowf\"\\%1;=,\n");
  WriteRegValue(QStringLiteral("Path"), path);
  WriteRegValue(QStringLiteral("Installer"), QStringLiteral("/tmp/setup"));
  EXPECT_TRUE(QFile::exists(keyFile));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Path")), path);
  // ReadUserString takes the full key starting at Software, while ReadRegValue uses the configured
  // key path; both must reach the same record.
  EXPECT_EQ(ReadUserString(QStringLiteral("Software\\") + GetRegistryKeyPath(), QStringLiteral("Path")), path);
  DeleteRegValue(QStringLiteral("Path"));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Path")), QString());
  EXPECT_EQ(ReadRegValue(QStringLiteral("Installer")), QStringLiteral("/tmp/setup"));
}

TEST_F(RegistryTest, DeletingWhatIsNotThereCreatesNothing) {
  DeleteRegValue(QStringLiteral("Reg_MACHINE"));
  DeleteRegValue(QStringLiteral("Reg_MACHINE"));
  EXPECT_FALSE(QFile::exists(keyFile));
}

TEST_F(RegistryTest, DefaultValueAndSubkeysAreSeparate) {
  SetRegistryKeyPath(GetRegistryKeyPath() + QStringLiteral("\\Sub\\Deeper"));
  WriteRegValue(QString(), QStringLiteral("default"));
  WriteRegValue(QStringLiteral("Named"), QStringLiteral("named"));
  EXPECT_EQ(ReadRegValue(QString()), QStringLiteral("default"));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Named")), QStringLiteral("named"));
  const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
  // The parent key, two levels up, must not show the value written below it.
  EXPECT_EQ(ReadUserString(QStringLiteral("Software\\KorvaneRegistryTest\\") + test, QStringLiteral("Named")),
            QString());
}

TEST_F(RegistryTest, ValueThatIsNotTextRaisesAnErrorNamingIt) {
  {
    // QSettings writes pending changes when it is destroyed, so the block has to end before
    // ReadRegValue looks at the file.
    QSettings key(keyFile, QSettings::IniFormat);
    key.setValue(QStringLiteral("List"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
  }
  try {
    ReadRegValue(QStringLiteral("List"));
    FAIL() << "no error";
  } catch (const RegistryValueError& error) {
    EXPECT_NE(std::string(error.what()).find("List"), std::string::npos);
  }
}

TEST_F(RegistryTest, KeysOutsideTheUsersSoftwareBranchReadEmpty) {
  EXPECT_EQ(ReadUserString(QStringLiteral("Environment"), QStringLiteral("PATH")), QString());
  EXPECT_EQ(ReadUserString(QString(), QString()), QString());
}

TEST(MachineKeys, ExtensionReadsItsMimeType) {
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.wav"), QString()), QStringLiteral("audio/x-wav"));
  // Neither the key path nor the extension depends on upper or lower case.
  EXPECT_EQ(ReadMachineString(QStringLiteral("Software\\classes\\.WAV"), QString()), QStringLiteral("audio/x-wav"));
}

TEST(MachineKeys, UnknownExtensionAndOtherKeysReadEmpty) {
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.no-such-extension"), QString()), QString());
  // The lookup answers for the default value of the extension's own key. A named value, a bare dot
  // and a deeper key are near misses that read as empty text and raise no error.
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.wav"), QStringLiteral("Content Type")), QString());
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\."), QString()), QString());
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.wav\\shell"), QString()), QString());
  EXPECT_EQ(ReadMachineString(QStringLiteral("SOFTWARE\\Other"), QString()), QString());
}

}  // namespace
