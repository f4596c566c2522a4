// Opening a source in the window: the reader it picks, the information it
// shows and the status texts of files that cannot be opened.
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "ProcessFlags.h"
#include "Settings.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"

namespace {

using namespace wavefixtures;

using OpenSourceTest = WindowTest;

// The macro has to be a string literal, since it is joined with "/" at compile time.
QString TestData(const char* name) { return QStringLiteral(RUVOWF_TEST_DATA "/") + QString::fromLatin1(name); }

TEST_F(OpenSourceTest, StandardWavIsReadDirectlyWithSevenLines) {
  WindowDriver& w = CreateWindow();
  // The samples are interleaved: 88200 values in two channels make 44100 frames, which is one
  // second at 44100 Hz.
  const QString path = WriteFile(QStringLiteral("one second.wav"), Wav(2, Ramp(2 * 44100)));
  ASSERT_TRUE(w.Open(path));
  // False means that the file is read directly. Despite the name, the flag is also true for WAV
  // files that need converting.
  EXPECT_FALSE(w.IsMp3Source());
  EXPECT_EQ(InfoLines(w), QStringList({QStringLiteral("InputFile:"), QStringLiteral("one second.wav"),
                                       QStringLiteral("Channels:stereo"), QStringLiteral("SamplesPerSec:44100"),
                                       QStringLiteral("BitsPerSample:16"), QStringLiteral("SampleCount:44100"),
                                       QStringLiteral("     time:0:00:01.000")}));
  EXPECT_TRUE(w.View().Memo1->isVisible());
  EXPECT_EQ(w.Position(), 0);
  EXPECT_EQ(ReadSetting(QStringLiteral("LoadFile")), path);
  // Refreshes the enabled states by hand before they are read. With the position at 0, Rewind must
  // stay disabled.
  w.ActionList1Update();
  EXPECT_TRUE(w.View().AutoLevel->isEnabled());
  EXPECT_TRUE(w.View().Execute->isEnabled());
  EXPECT_FALSE(w.View().Rewind->isEnabled());
}

// One PCM format that differs from 44100 Hz, 16-bit stereo in at least one respect. Name serves as
// the file name and, up to its dot, as the test name.
struct ConvertedCase {
  const char* Name;
  int Channels;
  std::uint32_t Rate;
  std::uint16_t Bits;
  const char* ChannelsLine;
};

class ConvertedWavTest : public WindowTest, public ::testing::WithParamInterface<ConvertedCase> {};

// Any other PCM WAV is decoded to the output format, and described in the
// file's own terms.
TEST_P(ConvertedWavTest, GoesThroughTheConvertingInputWithItsOwnFormat) {
  const ConvertedCase& c = GetParam();
  WindowDriver& w = CreateWindow();
  // Half a second whatever the rate, such as 11025 frames at 22050 Hz, so one expected time line
  // fits all the cases.
  const std::uint32_t frames = c.Rate / 2;
  // Fills the data with silence: 8-bit WAV samples are unsigned with their middle at 0x80, while
  // 16-bit samples are signed and rest at 0. For 48000 Hz stereo this gives 24000 * 2 * 2 = 96000
  // bytes.
  const std::string data(frames * c.Channels * (c.Bits / 8), c.Bits == 8 ? '\x80' : '\0');
  const QString path = WriteFile(QString::fromLatin1(c.Name),
                                 Riff(Fmt(std::uint16_t(c.Channels), c.Rate, c.Bits) + Chunk("data", data)));
  ASSERT_TRUE(w.Open(path)) << w.Message().toStdString();
  EXPECT_TRUE(w.IsMp3Source());
  const QStringList lines = InfoLines(w);
  ASSERT_EQ(lines.size(), 7) << lines.join(u'|').toStdString();
  EXPECT_EQ(lines[2], QString::fromLatin1(c.ChannelsLine));
  EXPECT_EQ(lines[3], QStringLiteral("SamplesPerSec:%1").arg(c.Rate));
  EXPECT_EQ(lines[4], QStringLiteral("BitsPerSample:%1").arg(c.Bits));
  // Counted in frames of the source and not of the decoded output, so a 22050 Hz file shows 11025.
  EXPECT_EQ(lines[5], QStringLiteral("SampleCount:%1").arg(frames));
  EXPECT_EQ(lines[6], QStringLiteral("     time:0:00:00.500"));
  EXPECT_EQ(w.Position(), 0);
}

// The upper-case extension in one name checks that such a file opens too.
INSTANTIATE_TEST_SUITE_P(Formats, ConvertedWavTest,
                         ::testing::Values(ConvertedCase{"eight_bit.wav", 1, 22050, 8, "Channels:monaural"},
                                           ConvertedCase{"rate48k.wav", 2, 48000, 16, "Channels:stereo"},
                                           ConvertedCase{"rate22k.WAV", 2, 22050, 16, "Channels:stereo"}),
                         [](const ::testing::TestParamInfo<ConvertedCase>& info) {
                           // gtest does not accept a dot in a test name, so "eight_bit.wav"
                           // becomes "eight_bit".
                           std::string name = info.param.Name;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(OpenSourceTest, Mp3ShowsFourLinesWithTheStreamsRate) {
  WindowDriver& w = CreateWindow();
  const QString path = TestData("tone22k_mono.mp3");
  ASSERT_TRUE(w.Open(path));
  EXPECT_TRUE(w.IsMp3Source());
  // The lines for bits, sample count and time are absent for this source. The channel line
  // describes the file, which is mono, although the reader delivers two channels.
  EXPECT_EQ(InfoLines(w), QStringList({QStringLiteral("InputFile:"), QStringLiteral("tone22k_mono.mp3"),
                                       QStringLiteral("Channels:monaural"), QStringLiteral("SamplesPerSec:22050")}));
  EXPECT_EQ(w.Window().ReaderChannels(), 2) << "decoded to the stereo output format";
  EXPECT_TRUE(services_.Messages.isEmpty());
}

TEST_F(OpenSourceTest, MissingFileIsNotFoundAndChangesNothingElse) {
  WindowDriver& w = CreateWindow();
  const QString wav = WriteFile(QStringLiteral("a.wav"), Wav(1, Ramp(1000)));
  ASSERT_TRUE(w.Open(wav));
  const QString missing = FilePath(QStringLiteral("gone.wav"));
  EXPECT_FALSE(w.Open(missing));
  EXPECT_EQ(w.Message(), missing + QStringLiteral(" is not found."));
  // A missing file is not recorded and the earlier path stays, unlike a file that exists but
  // cannot be read, whose path is stored even though opening fails.
  EXPECT_EQ(ReadSetting(QStringLiteral("LoadFile")), wav);
  // Position tells whether a source is open: 0 is its start, and a negative value means that there
  // is none.
  EXPECT_EQ(w.Position(), 0) << "the open source stays open";
}

// A folder, a pipe or a device is refused at once, without waiting for a
// pipe's writer, and the open source stays open.
TEST_F(OpenSourceTest, FoldersPipesAndDevicesAreRefusedAtOnceWithTheReason) {
  WindowDriver& w = CreateWindow();
  const QString wav = WriteFile(QStringLiteral("a.wav"), Wav(1, Ramp(1000)));
  ASSERT_TRUE(w.Open(wav));
  // An ordinary blocking open of a pipe without a writer would wait, so this case would hang if
  // the file type were not checked first. The .mp3 ending shows that the name does not get it past
  // that check.
  const QString pipe = FilePath(QStringLiteral("pipe.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  for (const auto& [path, why] :
       {std::pair{folder_.path(), QStringLiteral("It is a folder.")},
        std::pair{pipe, QStringLiteral("It is not a regular file.")},
        std::pair{QStringLiteral("/dev/zero"), QStringLiteral("It is not a regular file.")}}) {
    EXPECT_FALSE(w.Open(path));
    EXPECT_EQ(w.Message(), path + QStringLiteral(" ..can not open. ") + why);
    EXPECT_EQ(w.Position(), 0) << "the open source stays open";
  }
}

// Two seconds of stereo sound, silent in one of them and loud (a square
// wave at half of full scale) in the other.
std::string HalfLoud(bool loudFirst) {
  // Two seconds of two channels at 44100 Hz are 176400 values, so each half holds 88200, or one
  // second. The loud half starts at index 0 or at 88200.
  std::vector<std::int16_t> samples(2 * 2 * 44100, 0);
  const std::size_t from = loudFirst ? 0 : samples.size() / 2;
  // The sign flips every 100 values, that is every 50 frames, so both channels of a frame agree.
  // 16384 of 32768 is exactly 0.5.
  for (std::size_t i = 0; i < samples.size() / 2; ++i) samples[from + i] = (i / 100) % 2 ? 16384 : -16384;
  return Wav(2, samples);
}

// The bar pictures the level of the file opened, read aside; the next file's
// picture replaces it, and a file that cannot be opened leaves none.
TEST_F(OpenSourceTest, TheBarPicturesTheLevelOfTheFileOpened) {
  WindowDriver& w = CreateWindow();
  const TSeekBar& bar = *w.View().ProgressBar1;
  // The second round swaps the silent and the loud half under the same file name, so a picture
  // left over from the first round would fail at both ends.
  for (const bool loudFirst : {false, true}) {
    ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("half.wav"), HalfLoud(loudFirst))));
    // The levels are read apart from the opening, so they may be incomplete when Open returns; the
    // columns are compared once Done is set.
    ASSERT_TRUE(PumpUntil([&] { return bar.Levels().Done; }, 5000)) << loudFirst;
    const std::vector<LevelOverview::Level>& columns = bar.Levels().Columns;
    ASSERT_EQ(int(columns.size()), bar.LevelsWidth());
    EXPECT_EQ(columns.front().Peak, loudFirst ? 0.5f : 0.0f) << loudFirst;
    EXPECT_EQ(columns.back().Peak, loudFirst ? 0.0f : 0.5f) << loudFirst;
    // A square wave has the same RMS as its peak, so 0.5 is expected here as well, and the value
    // is exact in floating point.
    EXPECT_EQ(columns.back().Rms, loudFirst ? 0.0f : 0.5f) << loudFirst;
  }
  EXPECT_FALSE(w.Open(WriteFile(QStringLiteral("noise.wav"), "not a sound file")));
  // Gives a late result of the earlier level reading time to arrive, which would show as a picture
  // that should be gone.
  Pump(100);
  EXPECT_EQ(bar.Levels().Filled, 0.0);
  // The columns are still there after a failure, but at zero; front() depends on the list not
  // being empty.
  EXPECT_EQ(bar.Levels().Columns.front().Peak, 0.0f);
}

// A failed open closes the file shown before: its information goes; the
// next file that opens takes the failure's message away.
TEST_F(OpenSourceTest, AFailedOpenClearsTheInformationAndTheNextOpenTheMessage) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("good.wav"), Wav(1, Ramp(1000)))));
  ASSERT_FALSE(w.View().Memo1->text().isEmpty());
  // This file exists but cannot be read as sound, so the source shown before is closed. A missing
  // file or a folder is turned away while that source stays open.
  const QString bad = WriteFile(QStringLiteral("bad.wav"), "not a sound file");
  EXPECT_FALSE(w.Open(bad));
  EXPECT_EQ(w.Message(), bad + QStringLiteral(" ..can not open."));
  EXPECT_EQ(w.View().Memo1->text(), QString());
  ASSERT_TRUE(w.Open(FilePath(QStringLiteral("good.wav"))));
  EXPECT_EQ(w.Message(), QString());
  EXPECT_TRUE(w.View().Memo1->text().contains(QStringLiteral("good.wav")));
}

// A WAV file whose format comes after millions of empty chunks: its header
// takes long to walk, as a slow disk would.
std::string SlowHeaderWav() {
  std::string chunks;
  // Each chunk is a four-byte name and a four-byte size of zero. The explicit length of 8 is
  // needed because append would otherwise stop at the first NUL. Together the chunks come to
  // 20,000,000 bytes.
  for (int i = 0; i < 2500000; ++i) chunks.append("JUNK\0\0\0\0", 8);
  return Riff(chunks + Fmt(2) + Data(Ramp(400)));
}

// The window goes on while a file opens, and Stop ends the opening.
TEST_F(OpenSourceTest, ALongOpeningLeavesTheWindowResponsiveAndStopEndsIt) {
  WindowDriver& w = CreateWindow();
  const QString slow = WriteFile(QStringLiteral("slow.wav"), SlowHeaderWav());
  int ticksWhileOpening = 0;
  QTimer ticker;
  // These ticks can arrive only if events are handled while Open is still running. The third one
  // triggers Stop, so reaching three proves that the window responds and also ends the opening.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    // Stop is enabled with nothing playing only while a file opens.
    if (!w.View().Stop->isEnabled() || w.Device().Enabled()) return;
    if (++ticksWhileOpening == 3) w.View().Stop->trigger();
  });
  ticker.start(1);
  EXPECT_FALSE(w.Open(slow));
  ticker.stop();
  EXPECT_GE(ticksWhileOpening, 3);
  EXPECT_EQ(w.Message(), slow + QStringLiteral(" ..can not open. It was stopped."));
  // A stopped opening leaves no source, and the checks after this one show that it also leaves
  // neither drops nor the Open command blocked.
  EXPECT_LT(w.Position(), 0);
  EXPECT_FALSE(w.DropBlocked());
  w.ActionList1Update();
  EXPECT_TRUE(w.View().Open1->isEnabled());
  // The ticker has been stopped by now, so nothing triggers Stop and the whole header is walked.
  EXPECT_TRUE(w.Open(slow)) << "opens in full when nobody stops it";
  // 400 values in stereo are 200 frames. value(5) gives an empty string when there are fewer
  // lines, so a short list fails the comparison without an invalid access.
  EXPECT_EQ(InfoLines(w).value(5), QStringLiteral("SampleCount:200"));
}

struct DamagedCase {
  const char* Name;
  // A std::string keeps the zero bytes of the binary headers and allows the empty file as a case.
  std::string Bytes;
};

class DamagedFileTest : public WindowTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, CannotBeOpenedAndLeavesNoSource) {
  WindowDriver& w = CreateWindow();
  const QString path = WriteFile(QString::fromLatin1(GetParam().Name), GetParam().Bytes);
  EXPECT_FALSE(w.Open(path));
  EXPECT_EQ(w.Message(), path + QStringLiteral(" ..can not open."));
  EXPECT_LT(w.Position(), 0);
  // The path is stored although opening fails, in contrast to a path where no file exists.
  EXPECT_EQ(ReadSetting(QStringLiteral("LoadFile")), path) << "recorded even when it fails";
  w.ActionList1Update();
  EXPECT_FALSE(w.View().AutoLevel->isEnabled());
  EXPECT_FALSE(w.View().Execute->isEnabled());
}

// The cases fail at different points: no RIFF header, a data chunk without a format, a well-formed
// header with three channels, an MP3 name over bytes without a frame, two headers with huge rates,
// and a file with no bytes at all.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest,
                         ::testing::Values(DamagedCase{"not_riff.wav", "this is not a sound file at all"},
                                           DamagedCase{"no_fmt.wav", Riff(Data(Ramp(100)))},
                                           DamagedCase{"three_channels.wav", Riff(Fmt(3) + Data(Ramp(300)))},
                                           DamagedCase{"no_frames.mp3", std::string(4000, 'x')},
                                           DamagedCase{"huge_rate.wav", HugeRateWav()},
                                           DamagedCase{"extensible_huge_rate.wav", ExtensibleHugeRateWav()},
                                           DamagedCase{"empty.wav", std::string()}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                           std::string name = info.param.Name;
                           return name.substr(0, name.find('.'));
                         });

// Sizes the header claims beyond what the file holds: the window shows,
// plays and measures progress by what is really there.
TEST_F(OpenSourceTest, SizesBeyondTheFileFollowTheRealFile) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("streamed.wav"), StreamingSizesWav())));
  // mid(5) keeps the last two lines, count and time. At 44100 Hz, 4410 frames are 0.1 s, and the
  // 22050 frames of the second file are 0.5 s.
  EXPECT_EQ(InfoLines(w).mid(5),
            QStringList({QStringLiteral("SampleCount:4410"), QStringLiteral("     time:0:00:00.100")}));
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("cut.wav"), DataBeyondTheEndWav())));
  EXPECT_EQ(InfoLines(w).mid(5),
            QStringList({QStringLiteral("SampleCount:22050"), QStringLiteral("     time:0:00:00.500")}));
}

TEST_F(OpenSourceTest, OpenDialogOffersTheFourFiltersAndStartsAtTheLastFile) {
  const QString wav = WriteFile(QStringLiteral("last.wav"), Wav(1, Ramp(1000)));
  // Stored before the window is created, so the dialog's starting file must come from the setting
  // and not from a file opened in this session.
  WriteSetting(QStringLiteral("LoadFile"), wav);
  WindowDriver& w = CreateWindow();
  // An entry without a value stands for a cancelled dialog. One is queued before each trigger that
  // asks for a file.
  services_.FilesToOpen.push_back(std::nullopt);
  w.View().Open1->trigger();
  EXPECT_EQ(services_.LastOpenStart, wav);
  EXPECT_EQ(services_.LastOpenFilter,
            QStringLiteral("sound files (*.wav *.MP3 *.flac *.ogg *.oga *.opus *.aif *.aiff *.aifc);;*.wav (*.wav);;"
                           "*.MP3 (*.MP3);;all (*)"));
  EXPECT_LT(w.Position(), 0) << "cancelling opens nothing";
  EXPECT_EQ(w.State(), QStringLiteral("non"));

  services_.FilesToOpen.push_back(wav);
  w.View().Open1->trigger();
  EXPECT_EQ(w.Position(), 0);
  EXPECT_FALSE(w.Device().Enabled()) << "the Open command only opens";
}

TEST_F(OpenSourceTest, PlayWithoutASourceAsksForAFileFirst) {
  WindowDriver& w = CreateWindow();
  services_.FilesToOpen.push_back(std::nullopt);
  // The dialog is cancelled, so playback must not start. The recorded filter is the evidence that
  // the dialog was shown at all.
  Click(w, w.View().Play);
  EXPECT_FALSE(w.Device().Enabled());
  EXPECT_TRUE(services_.LastOpenFilter.startsWith(QStringLiteral("sound files (*.wav *.MP3 ")));
}

// The input pairs a caption with its patterns, split by a bar. Qt takes the patterns from the
// parentheses, so those in a caption become square brackets, and semicolons between patterns
// become spaces: "Sound (mine)|*.a;*.b" gives "Sound [mine] (*.a *.b)".
TEST(FileDialogFilterTest, TurnsPairsIntoQtsFilterList) {
  EXPECT_EQ(TFileDialog::QtFilter(QStringLiteral("*.wav|*.wav")), QStringLiteral("*.wav (*.wav)"));
  EXPECT_EQ(TFileDialog::QtFilter(QStringLiteral("Sound (mine)|*.a;*.b")), QStringLiteral("Sound [mine] (*.a *.b)"));
  EXPECT_EQ(TFileDialog::QtFilter(QString()), QString());
}

}  // namespace
