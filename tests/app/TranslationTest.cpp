// The window's languages: exactly its texts of old under a Japanese
// locale, and English under any other.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "Installation.h"
#include "MyHSlide.h"
#include "ShellIntegration.h"
#include "TSpectrumView.h"
#include "TStatusBar.h"
#include "Translations.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"
#include "rvfInstall.h"

namespace {

// Every text the window shows or tells: its title, captions, hints (tool
// tips and status tips), menus and the names a screen reader hears.
QStringList Texts(QWidget& window) {
  QStringList texts = {window.windowTitle(), window.statusTip()};
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    texts << widget->toolTip() << widget->statusTip() << widget->accessibleName();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    if (auto* menu = qobject_cast<QMenu*>(widget)) texts << menu->title();
  }
  for (QAction* action : window.findChildren<QAction*>()) {
    texts << action->text() << action->toolTip() << action->statusTip();
  }
  texts.removeAll(QString());
  return texts;
}

bool HasJapanese(const QString& text) {
  static const QRegularExpression japanese(
      QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  return japanese.match(text).hasMatch();
}

class TranslationTest : public WindowTest {
 protected:
  void TearDown() override {
    CloseWindow();
    // Later tests see the texts as the code has them.
    RemoveTranslation();
    WindowTest::TearDown();
  }
};

TEST_F(TranslationTest, AnyOtherLocaleGetsEveryTextInEnglish) {
  EXPECT_EQ(InstallTranslation({QStringLiteral("en-GB"), QStringLiteral("en")}), QStringLiteral("en"));
  WindowDriver& w = CreateWindow();
  for (const QString& text : Texts(w.Window())) EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
  EXPECT_EQ(w.View().File1->title(), QStringLiteral("&File"));
  EXPECT_EQ(w.View().Open1->text(), QStringLiteral("&Open..."));
  EXPECT_EQ(w.View().TrackBar1->toolTip(), QStringLiteral("Adjusts the input level"));
  EXPECT_EQ(w.View().TrackBar1->accessibleName(), QStringLiteral("Input level"));
  EXPECT_EQ(w.View().Spectrum1->accessibleName(), QStringLiteral("Spectrum"));
  EXPECT_EQ(w.State(), QStringLiteral("idle"));
  EXPECT_FALSE(w.Open(FilePath(QStringLiteral("gone.wav"))));
  EXPECT_EQ(w.Message(), FilePath(QStringLiteral("gone.wav")) + QStringLiteral(" is not found."));
  EXPECT_EQ(InstallTranslation({QStringLiteral("de-DE")}), QStringLiteral("en")) << "English, not the old mix";
}

TEST_F(TranslationTest, AJapaneseLocaleKeepsEveryTextAsItWas) {
  QStringList before;
  {
    WindowDriver& w = CreateWindow();
    before = Texts(w.Window());
    CloseWindow();
  }
  EXPECT_EQ(InstallTranslation({QStringLiteral("ja-JP"), QStringLiteral("ja")}), QStringLiteral("ja"));
  WindowDriver& w = CreateWindow();
  EXPECT_EQ(Texts(w.Window()), before);
  EXPECT_EQ(w.View().File1->title(), QStringLiteral("ファイル(&F)"));
  EXPECT_EQ(w.View().BitBtn1->text(), QStringLiteral("AutoLevel")) << "as the window always showed it";
}

// The setup dialog, shown before the window when the program runs from
// elsewhere, speaks the window's language.
TEST_F(TranslationTest, TheSetupDialogFollowsTheLanguage) {
  for (const char* language : {"en-US", "ja-JP"}) {
    SCOPED_TRACE(language);
    const bool japanese = InstallTranslation({QString::fromLatin1(language)}) == QStringLiteral("ja");
    TfInstall dialog(FilePath(QStringLiteral("ruvowf")));
    const QStringList texts = Texts(dialog);
    // The folder's caption and the three choices; the title is the same in both.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), HasJapanese), japanese ? 4 : 0)
        << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.contains(QStringLiteral("Install to")), !japanese);
    RemoveTranslation();
  }
}

// File managers list the right-click verb by a phrase in the user's
// language; the packaged copy's answer to the install command is read in it
// too.
TEST_F(TranslationTest, TheVerbsNameAndThePackagedAnswerFollowTheLanguage) {
  const struct {
    const char* language;
    QString verbName;
    bool japanese;
  } cases[] = {
      {"en-US", QStringLiteral("Open with Ruvo for Wave File"), false},
      {"ja-JP", QStringLiteral("Ruvo for Wave File で開く"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    InstallTranslation({QString::fromLatin1(c.language)});
    EXPECT_EQ(ShellVerbDisplayName(), c.verbName);
    PackageManaged = true;
    WindowDriver& w = CreateWindow();
    w.View().MouseRightButton1->trigger();
    PackageManaged = false;
    ASSERT_FALSE(services_.Messages.isEmpty());
    EXPECT_EQ(HasJapanese(services_.Messages.back()), c.japanese) << services_.Messages.back().toStdString();
    CloseWindow();
  }
}

// The longest loudness report, a goal held by the ceiling even through the
// limiter (a steady tone that limiting cannot make louder), is read whole
// in the status bar in either language.
TEST_F(TranslationTest, AGoalsReportFitsTheStatusBar) {
  std::vector<std::int16_t> loud;
  for (int i = 0; i < 44100 * 2; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(23000 * std::sin(2 * M_PI * 220 * i / 44100.0)));
    loud.insert(loud.end(), {s, s});
  }
  const QString source = WriteFile(QStringLiteral("loud.wav"), wavefixtures::Wav(2, loud));
  for (const char* language : {"en", "ja"}) {
    SCOPED_TRACE(language);
    InstallTranslation({QString::fromLatin1(language)});
    WindowDriver& w = CreateWindow();
    ASSERT_TRUE(w.Open(source));
    services_.LoudnessGoals.push_back({-3, -6});
    services_.FilesToSave.push_back(FilePath(QStringLiteral("out-%1.wav").arg(QString::fromLatin1(language))));
    Click(w, w.View().ConvertToLoudness1);
    const QString report = w.Message().section(QStringLiteral("; "), 0, 0);
    EXPECT_TRUE(report.contains(QStringLiteral("LUFS")) && (report.endsWith(u')') || report.endsWith(u'）')))
        << "held by the ceiling: " << report.toStdString();
    const QString limiting = w.Message().section(QStringLiteral("; "), 1, 1);
    EXPECT_TRUE(limiting.contains(QString::fromUtf8(language == std::string("en") ? "limiter" : "リミッター")))
        << "then how hard the limiter worked: " << w.Message().toStdString();
    QLabel* panel = nullptr;
    for (QLabel* label : w.View().StatusBar1->findChildren<QLabel*>()) {
      if (label->geometry().x() == 0) panel = label;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(report), panel->contentsRect().width() - 2 * panel->indent())
        << report.toStdString();
    CloseWindow();
    RemoveTranslation();
  }
}

}  // namespace
