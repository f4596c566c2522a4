/*
 * Checks the edits MimeAppsList makes to the text of a mimeapps.list: adding a desktop entry to a
 * MIME type under [Added Associations] and taking it out again. Lists are built from text in
 * memory and compared byte for byte through ToText, so comments, blank lines and the order of
 * entries count as part of the result. The load test is the one that goes to the disk, in a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "MimeAppsList.h"

namespace {

const QString kId = QStringLiteral("Open_Ruvo_for_Wave_File.desktop");
const QString kWav = QStringLiteral("audio/x-wav");

// `before` is the list as found and `afterAdd` the exact text expected once kId has been added for
// kWav. The second half of the test runs the other way, from `afterAdd` back.
struct ListCase {
  const char* name;
  const char* before;
  const char* afterAdd;
};
// GoogleTest finds this overload by argument-dependent lookup and then shows the row's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class MimeAppsListTest : public testing::TestWithParam<ListCase> {};

// Adding touches only the one line it needs; removing again gives back the
// text as it was, apart from an added group left empty.
TEST_P(MimeAppsListTest, AddsAndRemovesWithoutDisturbingOtherLines) {
  MimeAppsList list = MimeAppsList::FromText(GetParam().before);
  list.AddAssociation(kWav, kId);
  EXPECT_EQ(list.ToText(), QByteArray(GetParam().afterAdd));
  // Adding the same pair again must leave the text alone, so the id does not end up twice in the
  // line.
  list.AddAssociation(kWav, kId);
  EXPECT_EQ(list.ToText(), QByteArray(GetParam().afterAdd));

  MimeAppsList again = MimeAppsList::FromText(GetParam().afterAdd);
  again.RemoveAssociation(kId);
  EXPECT_TRUE(again.Changed());
  MimeAppsList expected = MimeAppsList::FromText(GetParam().before);
  // Removal keeps a group that the add created. For the Empty and OtherGroupOnly rows the expected
  // text therefore comes from an add and a remove on one list; the other two rows must return
  // exactly to `before`.
  if (!QByteArray(GetParam().before).contains("[Added Associations]")) {
    expected.AddAssociation(kWav, kId);
    expected.RemoveAssociation(kId);
  }
  EXPECT_EQ(again.ToText(), expected.ToText());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MimeAppsListTest,
    testing::Values(
        ListCase{"Empty", "", "[Added Associations]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"},
        ListCase{"OtherGroupOnly", "[Default Applications]\ntext/plain=editor.desktop;\n",
                 "[Default Applications]\ntext/plain=editor.desktop;\n\n[Added Associations]\n"
                 "audio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"},
        ListCase{"TypeWithOtherApps",
                 "# mine\n[Added Associations]\naudio/x-wav=player.desktop;other.desktop;\nimage/png=viewer.desktop;\n"
                 "\n[Removed Associations]\naudio/x-wav=bad.desktop;\n",
                 "# mine\n[Added Associations]\naudio/x-wav=player.desktop;other.desktop;"
                 "Open_Ruvo_for_Wave_File.desktop;\nimage/png=viewer.desktop;\n"
                 "\n[Removed Associations]\naudio/x-wav=bad.desktop;\n"},
        ListCase{
            "GroupWithoutTheType",
            "[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\nimage/png=viewer.desktop;\n",
            "[Added Associations]\nimage/png=viewer.desktop;\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n\n"
            "[Default Applications]\nimage/png=viewer.desktop;\n"}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(MimeAppsListRemoval, RemovesTheIdFromEveryTypeAndOnlyFromAddedAssociations) {
  MimeAppsList list = MimeAppsList::FromText(
      "[Added Associations]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"
      "audio/wav=a.desktop;Open_Ruvo_for_Wave_File.desktop;\n"
      "[Default Applications]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n");
  // The audio/x-wav line holds nothing but the id and goes entirely, while audio/wav keeps
  // a.desktop.
  list.RemoveAssociation(kId);
  EXPECT_EQ(list.ToText(), QByteArray("[Added Associations]\naudio/wav=a.desktop;\n"
                                      "[Default Applications]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"));
}

TEST(MimeAppsListRemoval, NothingToRemoveIsNoChange) {
  MimeAppsList list = MimeAppsList::FromText("[Added Associations]\naudio/x-wav=a.desktop;\n");
  list.RemoveAssociation(kId);
  EXPECT_FALSE(list.Changed());
}

TEST(MimeAppsListLoad, MissingFileIsEmptyAndUnreadableFileIsRefused) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::optional<MimeAppsList> missing = MimeAppsList::Load(folder.path() + QStringLiteral("/none"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->ToText(), QByteArray());
  // The path of the folder itself exists but cannot be read as a file. That gives an empty
  // optional, so a caller can tell it from the empty list of a missing file.
  EXPECT_FALSE(MimeAppsList::Load(folder.path()));
}

}  // namespace
