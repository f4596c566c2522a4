// Convert and Auto Level in the window: the file Convert writes is the one
// ruvowf-cli writes with the same controls, and the scan moves the level
// slider as the level command does.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "DamagedFixtures.h"
#include "MyHSlide.h"
#include "ProcessFlags.h"
#include "Settings.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"

namespace {

using namespace wavefixtures;

// A file that cannot be opened reads as empty, just like an empty file. Two missing files would
// compare equal, so a comparison needs a separate check that something was written.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One set of controls, applied to the window's sliders and menu items and also passed to the tool
// as options. Both must describe the same conversion for the bytes to agree.
struct ControlsCase {
  const char* Name;
  const char* Source;  // a file in the test data, or "" for a WAV made here
  int Level;           // level readout percent
  int Tesvia;          // amount step
  int Balance;
  bool FilterOn;
  int Mode;
  bool Stereo;
};

class ConvertMatchesCliTest : public WindowTest, public ::testing::WithParamInterface<ControlsCase> {};

TEST_P(ConvertMatchesCliTest, WindowWritesTheSameBytesAsTheTool) {
  const ControlsCase& c = GetParam();
  const QString source = *c.Source ? QStringLiteral(RUVOWF_TEST_DATA "/") + QString::fromLatin1(c.Source)
                                   : WriteFile(QStringLiteral("source.wav"), Wav(2, Ramp(2 * 30000, 5, 97)));
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(source));
  // The level slider runs the other way from its readout: a level of 80 percent is position 20,
  // and 100 percent is position 0.
  w.View().TrackBar1->SetPosition(100 - c.Level);
  // Five steps spread over 0 to 100, also reversed: step 5 is position 0, step 3 is 50 and step 1
  // is 100.
  w.View().TrackBar2->SetPosition((5 - c.Tesvia) * 25);
  w.View().TrackBar3->SetPosition(c.Balance);
  // The click toggles, and a new window has the filter on, so it is clicked only for the case that
  // wants it off.
  if (!c.FilterOn) w.BlendBMP2Click();
  (c.Mode == 1 ? w.Window().Tesviamode11 : w.Window().TesviaMode21)->trigger();
  (c.Stereo ? w.View().Stereo2 : w.View().mono1)->trigger();
  const QString windowOutput = FilePath(QStringLiteral("window.wav"));
  // The answer to the save dialog must be queued before the click, since the dialog is asked for
  // while the click is being handled.
  services_.FilesToSave.push_back(windowOutput);
  Click(w, w.View().Execute);
  // The click returns only when the conversion has ended, so the final state can be checked
  // without pumping the loop.
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  const QString windowMessage = w.Message();
  EXPECT_EQ(ReadSetting(QStringLiteral("SaveFile")), windowOutput);
  EXPECT_EQ(w.Position(), 0) << "rewound after the conversion";
  EXPECT_FALSE(w.TaskRunning());

  const QString cliOutput = FilePath(QStringLiteral("cli.wav"));
  QProcess cli;
  // The tool is given each control explicitly, so its own defaults cannot make the files differ or
  // agree by chance. Measuring is asked for because the window's message is compared with the
  // figures too.
  cli.start(
      QStringLiteral(RUVOWF_CLI),
      {QStringLiteral("convert"), source, cliOutput, QStringLiteral("--level"), QString::number(c.Level),
       QStringLiteral("--tesvia"), QString::number(c.Tesvia), QStringLiteral("--balance"), QString::number(c.Balance),
       QStringLiteral("--filter"), c.FilterOn ? QStringLiteral("on") : QStringLiteral("off"), QStringLiteral("--mode"),
       QString::number(c.Mode), QStringLiteral("--channels"),
       c.Stereo ? QStringLiteral("stereo") : QStringLiteral("mono"), QStringLiteral("--measure")});
  ASSERT_TRUE(cli.waitForFinished(30000));
  const QString cliMessage = QString::fromUtf8(cli.readAllStandardError());
  ASSERT_EQ(cli.exitCode(), 0) << cliMessage.toStdString();
  const QByteArray written = ReadBytes(windowOutput);
  // More than the 44 bytes of the header means there are samples. It also keeps the comparison
  // below from passing on two unreadable files.
  EXPECT_GT(written.size(), 44);
  EXPECT_TRUE(written == ReadBytes(cliOutput)) << "the window's file differs from the tool's";
  // Both count the clipped blocks alike and measure the same loudness.
  double lufs = 0, range = 0, peak = 0;
  ASSERT_EQ(std::sscanf(cli.readAllStandardOutput().constData(), "loudness=%lf LUFS range=%lf LU true-peak=%lf dBTP",
                        &lufs, &range, &peak),
            3);
  // The window shows one decimal place, so the tool's figures are read as numbers and formatted
  // again in the window's wording. Each arg call fills the lowest marker left, which makes the
  // order loudness, range, peak.
  const QString loudness =
      QStringLiteral("%1 LUFS, LRA %2 LU, TP %3 dBTP").arg(lufs, 0, 'f', 1).arg(range, 0, 'f', 1).arg(peak, 0, 'f', 1);
  // With a zero exit code, an empty error stream means the tool had no clipping to report, and the
  // window's message must then be the loudness alone.
  if (cliMessage.isEmpty()) {
    EXPECT_EQ(windowMessage, loudness);
  } else {
    // Takes everything after the first "; ". In a message made of the loudness, "; " and "clipped
    // in ...", this leaves the clipping part, which must appear word for word in the tool's own
    // sentence.
    const QString clipped = windowMessage.section(QStringLiteral("; "), 1);
    EXPECT_TRUE(clipped.startsWith(QStringLiteral("clipped in "))) << windowMessage.toStdString();
    EXPECT_TRUE(cliMessage.contains(QStringLiteral("the sound was ") + clipped + u';')) << cliMessage.toStdString();
    EXPECT_EQ(windowMessage.section(QStringLiteral("; "), 0, 0), loudness);
    EXPECT_GT(w.View().ProgressBar1->ClipMarkCount(), 0) << "marks where it clipped";
  }
}

// The cases vary several controls at once: mode 1 is run with stereo output and mode 2 with mono,
// and the filter is off in one case. The MP3 sources take the decoding path as well.
INSTANTIATE_TEST_SUITE_P(Controls, ConvertMatchesCliTest,
                         ::testing::Values(ControlsCase{"WavStereo", "", 50, 3, 0, true, 1, true},
                                           ControlsCase{"WavMonoBassCut", "", 80, 5, 100, true, 2, false},
                                           ControlsCase{"WavFilterOff", "", 100, 1, -50, false, 1, true},
                                           ControlsCase{"Mp3Stereo", "tone44k_stereo.mp3", 70, 4, 50, true, 1, true},
                                           ControlsCase{"Mp3Mono", "tone22k_mono.mp3", 60, 2, -100, true, 2, false}),
                         [](const ::testing::TestParamInfo<ControlsCase>& info) { return info.param.Name; });

class ConvertTest : public WindowTest {
 protected:
  // Makes and opens a stereo source of the given length. Tests that interrupt a task ask for 20
  // seconds, so that it is still running when they step in.
  WindowDriver& CreateWindowWithSource(int seconds = 1) {
    WindowDriver& w = CreateWindow();
    source_ = WriteFile(QStringLiteral("source.wav"), Wav(2, Ramp(2 * 44100 * seconds)));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The test goes on after a failure here.
    EXPECT_TRUE(w.Open(source_));
    return w;
  }
  QString source_;
};

TEST_F(ConvertTest, CancelledOverwriteQuestionLeavesTheOldFile) {
  WindowDriver& w = CreateWindowWithSource();
  const QString target = WriteFile(QStringLiteral("old.wav"), "precious");
  services_.FilesToSave.push_back(target);
  // The answer to the overwrite question. The question itself is recorded in Warnings, where its
  // text is checked.
  services_.Confirmations.push_back(false);
  Click(w, w.View().Execute);
  ASSERT_EQ(services_.Warnings.size(), 1);
  EXPECT_EQ(services_.Warnings.front(), target + QStringLiteral("\r\nis Exists"));
  EXPECT_EQ(ReadBytes(target), QByteArray("precious"));
  // A target that was turned down is not remembered for the next save dialog.
  EXPECT_EQ(ReadSetting(QStringLiteral("SaveFile")), QString());
  EXPECT_FALSE(w.TaskRunning());
}

TEST_F(ConvertTest, ConfirmedOverwriteReplacesTheFile) {
  WindowDriver& w = CreateWindowWithSource();
  const QString target = WriteFile(QStringLiteral("old.wav"), "precious");
  services_.FilesToSave.push_back(target);
  services_.Confirmations.push_back(true);
  Click(w, w.View().Execute);
  // One second of stereo at 16 bits is 44100 * 4 = 176400 bytes, and the header adds 44. The old
  // contents are gone entirely.
  EXPECT_EQ(ReadBytes(target).size(), 44 + 44100 * 4);
}

TEST_F(ConvertTest, StopDuringConversionLeavesNoFile) {
  WindowDriver& w = CreateWindowWithSource(20);
  const QString target = FilePath(QStringLiteral("out.wav"));
  services_.FilesToSave.push_back(target);
  // Must exist before the click, because the click does not return until the task has ended. The
  // helper acts from inside the event loop that the conversion keeps running.
  StopOnceBusy stop(w);
  Click(w, w.View().Execute);
  EXPECT_TRUE(stop.Stopped());
  EXPECT_FALSE(QFile::exists(target));
  // Hidden files are listed too, and the filter matches any name containing "out.wav", so a
  // partial file stored beside the target under a longer name is found as well.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("out.wav")),
            QStringList());
  EXPECT_EQ(stop.StateWhileBusy(), QStringLiteral("exec"));
  EXPECT_EQ(w.State(), QStringLiteral("stop")) << "the state word follows the state";
  EXPECT_TRUE(w.View().Play2->isVisible());
  EXPECT_FALSE(w.Working());
}

// Confirming the overwrite is not enough to lose the old file: its contents must survive until the
// new sound is complete. Opening the target for writing at the start would empty it and fail this
// test.
TEST_F(ConvertTest, StopKeepsAFileThatWasThereBefore) {
  WindowDriver& w = CreateWindowWithSource(20);
  const QString target = WriteFile(QStringLiteral("old.wav"), "precious");
  services_.FilesToSave.push_back(target);
  services_.Confirmations.push_back(true);
  StopOnceBusy stop(w);
  Click(w, w.View().Execute);
  EXPECT_EQ(ReadBytes(target), QByteArray("precious"));
}

TEST_F(ConvertTest, SourceIsNeverItsOwnTarget) {
  WindowDriver& w = CreateWindowWithSource();
  const QByteArray before = ReadBytes(source_);
  const QString link = FilePath(QStringLiteral("link.wav"));
  // A link has another path but leads to the same file, so comparing the names alone would let the
  // conversion overwrite its own source.
  ASSERT_TRUE(QFile::link(source_, link));
  for (const QString& target : {source_, link}) {
    services_.FilesToSave.push_back(target);
    // Were the question asked, it would be answered with yes. The source therefore stays whole
    // only because the target is refused earlier, which the empty list of warnings shows.
    services_.Confirmations.push_back(true);
    Click(w, w.View().Execute);
    EXPECT_TRUE(w.Message().startsWith(target)) << w.Message().toStdString();
    EXPECT_TRUE(w.Message().contains(QStringLiteral("is the file being converted")));
  }
  EXPECT_TRUE(services_.Warnings.isEmpty()) << "refused before the overwrite question";
  EXPECT_EQ(ReadBytes(source_), before);
}

TEST_F(ConvertTest, UnwritableFolderShowsTheSystemsReason) {
  WindowDriver& w = CreateWindowWithSource();
  services_.FilesToSave.push_back(FilePath(QStringLiteral("no such folder/out.wav")));
  Click(w, w.View().Execute);
  // This is the system's own text for a missing folder, passed through to the message.
  EXPECT_TRUE(w.Message().contains(QStringLiteral("No such file or directory"))) << w.Message().toStdString();
  EXPECT_FALSE(w.TaskRunning());
  EXPECT_TRUE(w.View().Play2->isVisible());
}

TEST_F(ConvertTest, CancelledDialogWritesNothingAndRewinds) {
  WindowDriver& w = CreateWindowWithSource();
  // An empty optional stands for a dialog closed without a choice. The command must still undo its
  // preparations: position back at 0, no task running and dropping files allowed again.
  services_.FilesToSave.push_back(std::nullopt);
  Click(w, w.View().Execute);
  EXPECT_EQ(w.Position(), 0);
  EXPECT_FALSE(w.TaskRunning());
  EXPECT_FALSE(w.DropBlocked());
  EXPECT_EQ(services_.LastSaveFilter, QStringLiteral("*.wav (*.wav)"));
  EXPECT_EQ(services_.LastSaveSuffix, QStringLiteral("wav"));
}

TEST_F(ConvertTest, WithoutALastTargetTheDialogStartsInTheSourcesFolder) {
  WindowDriver& w = CreateWindowWithSource();
  Click(w, w.View().Execute);
  // The trailing slash makes the start a folder with no file name suggested.
  EXPECT_EQ(services_.LastSaveStart, QFileInfo(source_).absolutePath() + u'/');
}

TEST_F(ConvertTest, DialogStartsAtTheLastTarget) {
  // Stored before the window exists. The file need not be there, as only the path offered to the
  // dialog is checked.
  WriteSetting(QStringLiteral("SaveFile"), QStringLiteral("/music/last.wav"));
  WindowDriver& w = CreateWindowWithSource();
  Click(w, w.View().Execute);
  EXPECT_EQ(services_.LastSaveStart, QStringLiteral("/music/last.wav"));
}

TEST_F(ConvertTest, ClosingTheWindowCancelsTheConversion) {
  WindowDriver& w = CreateWindowWithSource(20);
  const QString target = FilePath(QStringLiteral("out.wav"));
  services_.FilesToSave.push_back(target);
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (w.Working()) w.Window().close();
  });
  // A timer of 0 ms fires on each pass of the event loop. The close therefore comes during the
  // conversion, as soon as Working reports it, while Click is still waiting.
  closer.start(0);
  Click(w, w.View().Execute);
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_FALSE(w.Window().isVisible());
}

// ---- Auto Level ----

struct LevelCase {
  const char* Name;
  std::vector<std::int16_t> Samples;
  // The slider position, not the level: position 54 stands for a level of 46 percent.
  int Position;
};

class AutoLevelTest : public WindowTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(AutoLevelTest, MovesTheLevelSliderToTheComputedPosition) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("ref.wav"), Wav(1, GetParam().Samples))));
  w.BlendBMP2Click();  // off: the command switches it on again
  Click(w, w.View().AutoLevel);
  EXPECT_EQ(w.View().TrackBar1->Position(), GetParam().Position);
  EXPECT_FALSE(w.Control().FilterOff);
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  EXPECT_EQ(w.Position(), 0);
  EXPECT_FALSE(w.TaskRunning());
  EXPECT_FALSE(w.DropBlocked());
}

// A single sample at half of full scale followed by 1999 zeros: a high peak with almost no
// sustained sound, in contrast to the steady case.
std::vector<std::int16_t> OneSampleThenSilence() {
  std::vector<std::int16_t> samples(2000, 0);
  samples[0] = 16384;
  return samples;
}

// The expected positions 54, 31 and 0 are levels of 46, 69 and 100 percent. The quiet reference
// ends at the top of the slider, which cannot go beyond 100.
INSTANTIATE_TEST_SUITE_P(References, AutoLevelTest,
                         ::testing::Values(LevelCase{"Steady8000", std::vector<std::int16_t>(2000, 8000), 54},
                                           LevelCase{"Impulse16384", OneSampleThenSilence(), 31},
                                           LevelCase{"Quiet", std::vector<std::int16_t>(2000, 100), 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.Name; });

TEST_F(WindowTest, StopDuringTheScanLeavesTheLevel) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, Ramp(2 * 44100 * 20)))));
  // A position unlike either end of the slider, so that a reset or a level computed from half a
  // scan would show.
  w.View().TrackBar1->SetPosition(17);
  StopOnceBusy stop(w);
  Click(w, w.View().AutoLevel);
  EXPECT_TRUE(stop.Stopped());
  EXPECT_EQ(w.View().TrackBar1->Position(), 17);
  EXPECT_EQ(stop.StateWhileBusy(), QStringLiteral("scanning"));
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  EXPECT_EQ(w.View().ProgressBar1->value(), 0);
}

TEST_F(WindowTest, MonauralAutoLevelMakesTheMp3InputDecodeMono) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(QStringLiteral(RUVOWF_TEST_DATA "/tone44k_stereo.mp3")));
  w.View().mono1->trigger();
  Click(w, w.View().AutoLevel);
  // The file is stereo, so a single channel here shows that the menu's choice reached the decoder
  // and is not just mixed down later.
  EXPECT_EQ(w.Window().ReaderChannels(), 1);
  EXPECT_EQ(w.Position(), 0);
}

// ---- A source that fails while a task reads it ----

struct FailingSource {
  const char* Name;
  const char* File;
  std::string Bytes;
  std::string WrittenOver;  // written over the file in place after it opened; empty for none
  const char* Says;         // what status panel 0 says after the file's name
  bool MessageBox;          // the conversion stage has shown why
};

// The flag in the pair chooses the task: true converts, false runs Auto Level. Each source must
// fail in the same way in both.
class FailingSourceTest : public WindowTest, public ::testing::WithParamInterface<std::tuple<FailingSource, bool>> {};

TEST_P(FailingSourceTest, LeavesTheTargetAndTheLevelAsTheyWereAndSaysWhy) {
  const auto& [c, convert] = GetParam();
  WindowDriver& w = CreateWindow();
  const QString source = WriteFile(QString::fromLatin1(c.File), c.Bytes);
  ASSERT_TRUE(w.Open(source));
  // Written after the open and under the same name, so the reader meets contents that do not fit
  // what it learned when opening.
  if (!c.WrittenOver.empty()) WriteFile(QString::fromLatin1(c.File), c.WrittenOver);
  const QString target = WriteFile(QStringLiteral("old.wav"), "precious");
  // Queued for both tasks. Auto Level does not ask for a target, and the same checks of the old
  // file then hold for it without a special case.
  services_.FilesToSave.push_back(target);
  services_.Confirmations.push_back(true);
  w.View().TrackBar1->SetPosition(17);
  Click(w, convert ? w.View().Execute : w.View().AutoLevel);
  EXPECT_EQ(ReadBytes(target), QByteArray("precious"));
  QStringList files = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
  // This file lives in the same folder and is no leftover of a task. Without it, exactly the
  // source and the old target may remain.
  files.removeAll(QStringLiteral("ruvowf.sys"));
  EXPECT_EQ(files.size(), 2) << "no temporary file left: " << files.join(u' ').toStdString();
  EXPECT_EQ(w.View().TrackBar1->Position(), 17) << "no level from part of the file";
  EXPECT_EQ(w.Message().toStdString(), (source + QString::fromLatin1(c.Says)).toStdString());
  // The panel shows the file's name, not its folder, and the whole reason.
  const QString shown = w.View().StatusBar1->ShownText(0);
  EXPECT_TRUE(shown.endsWith(QString::fromLatin1(c.Says))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(folder_.path())) << shown.toStdString();
  // The panel shortens the path to the file's name, so the hint is where the full message can
  // still be read.
  EXPECT_EQ(w.View().StatusBar1->Hint(0), w.Message());
  EXPECT_EQ(services_.Messages.size(), c.MessageBox ? 1 : 0) << services_.Messages.join(u'|').toStdString();
  EXPECT_FALSE(w.TaskRunning());
  EXPECT_TRUE(w.View().Open1->isEnabled());
}

// Three sources times two tasks make six tests. Only the damaged FLAC expects a message box, and
// it expects exactly one whichever task reads it.
INSTANTIATE_TEST_SUITE_P(
    Sources, FailingSourceTest,
    ::testing::Combine(::testing::Values(FailingSource{"DamagedFlac", "damaged.flac", damagedfixtures::DamagedFlac(),
                                                       "", " could not be converted to its end", true},
                                         FailingSource{"WavWrittenOver", "song.wav", Wav(2, Ramp(2 * 44100 * 2)),
                                                       damagedfixtures::OtherFormatWav(),
                                                       " has changed since it was opened", false},
                                         FailingSource{"FlacCutShort", "cut.flac",
                                                       damagedfixtures::CutShort("tone44k_stereo.flac"), "",
                                                       " is damaged or cut short: only 0.279 s of the 0.500 s "
                                                       "it announces could be read",
                                                       false}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FailingSource, bool>>& info) {
      // The task is added to the name because test names must be unique within a suite, giving for
      // example "DamagedFlacConvert" and "DamagedFlacAutoLevel".
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Convert" : "AutoLevel");
    });

// A WAV file whose data runs past its end is read to the end, and the
// status says how much was not there, before anything else.
class CutWavTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutWavTest, IsReadToItsEndAndTheStatusSaysWhatWasMissing) {
  const bool convert = GetParam();
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("cut.wav"), wavefixtures::DataBeyondTheEndWav())));
  const QString target = FilePath(QStringLiteral("out.wav"));
  services_.FilesToSave.push_back(target);
  Click(w, convert ? w.View().Execute : w.View().AutoLevel);
  // Only the start is compared, because the usual result of the task may follow the notice. For
  // 16-bit mono at 44100 per second, 44100 missing bytes are 22050 samples, or 0.500 s.
  EXPECT_TRUE(w.Message().startsWith(QStringLiteral(
      "cut.wav is cut short: its data chunk runs 0.500 s (44100 bytes) past the end of the file; what is there "
      "was read")))
      << w.Message().toStdString();
  if (convert) {
    // The 22050 samples that are there become stereo frames of 4 bytes, so the file has 44 + 88200
    // = 88244 bytes. Nothing is added for the missing part.
    EXPECT_EQ(ReadBytes(target).size(), 44 + 22050 * 4);
  }
  EXPECT_TRUE(services_.Messages.isEmpty()) << services_.Messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tasks, CutWavTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  // The names follow the flag: true is the conversion, false is Auto Level.
  return info.param ? "Convert" : "AutoLevel";
});

// ---- Nothing replaces the source while a task reads it ----

TEST_F(WindowTest, OpeningAnotherFileDuringAConversionIsRefusedAndTheOutputIsTheFirstFileOnly) {
  WindowDriver& w = CreateWindow();
  w.Window().show();
  // Keyboard shortcuts work only in the active window, and without this the key press below could
  // go unnoticed for the wrong reason.
  w.Window().activateWindow();
  const std::string first = Wav(2, Ramp(2 * 44100 * 20, 5, 7));
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("first.wav"), first)));
  // Ramps with other parameters than the first file's, so that samples of the second file in the
  // output would be noticed.
  const QString second = WriteFile(QStringLiteral("second.wav"), Wav(2, Ramp(2 * 44100 * 20, 9, 11)));
  // Full level with the filter off: the output is the source's samples.
  w.View().TrackBar1->SetPosition(0);
  w.BlendBMP2Click();
  const QString target = FilePath(QStringLiteral("out.wav"));
  services_.FilesToSave.push_back(target);
  services_.FilesToOpen.push_back(second);
  bool tried = false;
  // Starts as true, the value that fails below, so the check cannot pass unless the timer has
  // really looked.
  bool openEnabled = true;
  QTimer opener;
  QObject::connect(&opener, &QTimer::timeout, [&] {
    // Waits for the conversion to be running and then acts once, although the timer goes on
    // firing.
    if (!w.Working() || tried) return;
    tried = true;
    openEnabled = w.View().Open1->isEnabled();
    // Three ways in are tried: the shortcut, the menu action and opening the path directly. A
    // disabled action covers the first two, but the direct call has to be refused by itself.
    QTest::keyClick(&w.Window(), Qt::Key_O, Qt::ControlModifier);
    w.View().Open1->trigger();
    EXPECT_FALSE(w.Open(second));
  });
  opener.start(0);
  Click(w, w.View().Execute);
  ASSERT_TRUE(tried);
  EXPECT_FALSE(openEnabled);
  // The queued answer is still there, so no dialog took it.
  EXPECT_EQ(services_.FilesToOpen.size(), 1u) << "no Open dialog during the conversion";
  EXPECT_EQ(QString::fromStdString(w.Source().Readers().MWaveFile1.FileName()), FilePath(QStringLiteral("first.wav")));
  EXPECT_GE(services_.Beeps, 1);
  // The comparison covers the header and all samples, so a cut, an addition or a switch of source
  // midway would fail.
  EXPECT_TRUE(ReadBytes(target) == QByteArray::fromStdString(first)) << "the first file alone, whole";
  EXPECT_TRUE(w.Message().endsWith(QStringLiteral(" dBTP"))) << "converted, and measured";
  // Run by hand, so that the enabled state is brought up to date without waiting for the loop.
  w.ActionList1Update();
  EXPECT_TRUE(w.View().Open1->isEnabled()) << "open again once the conversion ended";
}

TEST_F(WindowTest, AMissingFileLeavesTheProgressWithTheReaderInUse) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 4)))));
  w.PlayStart();
  // Ten percent of four seconds is 0.4 s of playback. The progress must be away from 0, or a reset
  // by the failed open could not be told from progress that was kept.
  ASSERT_TRUE(PumpUntil([&] { return w.Window().ProgressPercent() >= 10; }, 10000));
  w.StopExecute();
  const int progress = w.Window().ProgressPercent();
  EXPECT_FALSE(w.Open(FilePath(QStringLiteral("missing.wav"))));
  EXPECT_EQ(w.Message(), FilePath(QStringLiteral("missing.wav")) + QStringLiteral(" is not found."));
  EXPECT_EQ(w.Window().ProgressPercent(), progress);
}

// ---- Loudness ----

TEST_F(ConvertTest, ConvertToLoudnessAsksForTheGoalRemembersItAndReachesIt) {
  WindowDriver& w = CreateWindow();
  // Three seconds of a quiet 440 Hz tone.
  std::vector<std::int16_t> tone;
  for (int i = 0; i < 44100 * 3; ++i) {
    // A peak of 1000 is about 30 dB below full scale, which leaves room to raise the tone to the
    // goal under the ceiling.
    const auto s = static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
    tone.insert(tone.end(), {s, s});
  }
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("tone.wav"), Wav(2, tone))));
  // Both numbers differ from the usual goal of -16 and -1, so the second offer below shows whether
  // they were remembered.
  services_.LoudnessGoals.push_back({-20.5, -2});
  const QString target = FilePath(QStringLiteral("out.wav"));
  services_.FilesToSave.push_back(target);
  Click(w, w.View().ConvertToLoudness1);
  EXPECT_EQ(services_.LastLoudnessOffer, (std::pair<double, double>{-16, -1})) << "the usual goal at first";
  EXPECT_EQ(ReadSetting(QStringLiteral("LoudnessTarget")), QStringLiteral("-20.5"));
  EXPECT_EQ(ReadSetting(QStringLiteral("TruePeakCeiling")), QStringLiteral("-2"));
  // Before what clipped, if anything did.
  const QString said = w.Message().section(QStringLiteral("; "), 0, 0);
  double lufs = 0;
  ASSERT_EQ(std::sscanf(said.toUtf8().constData(), "%lf LUFS", &lufs), 1) << said.toStdString();
  EXPECT_NEAR(lufs, -20.5, 0.1);
  EXPECT_TRUE(said.contains(QStringLiteral(", level "))) << said.toStdString();
  EXPECT_TRUE(QFile::exists(target));
  // The level slider shows the level the goal chose, and playback takes it.
  int percent = 0;
  // The number after ", level " is the gain the conversion chose, which can be above 100.
  ASSERT_EQ(std::sscanf(said.section(QStringLiteral(", level "), 1).toUtf8().constData(), "%d%%", &percent), 1);
  // The slider ends at 100 percent. A chosen level of 130 would show as "100%" at position 0,
  // while one of 60 shows as "60%" at position 40.
  EXPECT_EQ(w.View().L1->text().trimmed(), QStringLiteral("%1%").arg(std::min(percent, 100)));
  EXPECT_EQ(w.View().TrackBar1->Position(), 100 - std::min(percent, 100));
  // No new answers are queued for this click; it is there for the goal the dialog offers the
  // second time.
  Click(w, w.View().ConvertToLoudness1);
  EXPECT_EQ(services_.LastLoudnessOffer, (std::pair<double, double>{-20.5, -2})) << "remembered";
}

// Marks on the bar stand for what was written: a conversion that is
// stopped leaves the marks that were there before it.
TEST_F(ConvertTest, AStoppedConversionLeavesTheClipMarksFromBefore) {
  std::vector<std::int16_t> loud(2 * 44100 * 20);
  // A square wave near full scale that changes sign every 200 samples, or 100 stereo frames, which
  // is about 220 Hz. At full level the processing drives it into clipping, so marks appear.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 200) % 2 ? 32000 : -32000;
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("loud.wav"), Wav(2, loud))));
  w.View().TrackBar1->SetPosition(0);
  w.PlayStart();
  ASSERT_TRUE(PumpUntil([&] { return w.View().ProgressBar1->ClipMarkCount() > 0; }, 5000));
  w.StopExecute();
  // A copy, taken after playback has stopped, so that later changes to the bar cannot alter what
  // is compared.
  const std::vector<bool> before = w.View().ProgressBar1->ClipMarks();
  services_.FilesToSave.push_back(FilePath(QStringLiteral("out.wav")));
  StopOnceBusy stop(w);
  Click(w, w.View().Execute);
  ASSERT_TRUE(stop.Stopped());
  EXPECT_EQ(w.View().ProgressBar1->ClipMarks(), before);
}

TEST_F(ConvertTest, WithoutMeasuringConvertSaysNothingOfLoudness) {
  WindowDriver& w = CreateWindowWithSource();
  w.View().MeasureLoudness1->trigger();
  // The trigger toggles, so this confirms that measuring was on at first and is now off.
  ASSERT_FALSE(w.View().MeasureLoudness1->isChecked());
  services_.FilesToSave.push_back(FilePath(QStringLiteral("out.wav")));
  Click(w, w.View().Execute);
  EXPECT_FALSE(w.Message().contains(QStringLiteral("LUFS"))) << w.Message().toStdString();
}

TEST_F(WindowTest, AutoLevelSaysTheLoudnessConvertWouldWrite) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 2, 5, 97)))));
  Click(w, w.View().AutoLevel);
  // Auto Level writes no file, so the figures can come only from its own pass over the source.
  EXPECT_TRUE(w.Message().contains(QStringLiteral(" LUFS, LRA "))) << w.Message().toStdString();
  EXPECT_EQ(w.Position(), 0);
}

}  // namespace
