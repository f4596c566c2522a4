// Playback in the window, heard through SDL's disk driver: what reaches
// the "sound card" is compared sample for sample with the source.
#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "LoudnessMeter.h"
#include "MyHSlide.h"
#include "PictureTray.h"
#include "ScriptedWaveDevice.h"
#include "Settings.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"

namespace {

using namespace wavefixtures;

constexpr int kBlock = 4410;  // frames of a playback block at 44100 Hz

// What the disk driver has written since the device last opened.
std::vector<std::int16_t> Captured() {
  QFile file(QFile::decodeName(qgetenv("SDL_DISKAUDIOFILE")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

std::size_t FirstSound(const std::vector<std::int16_t>& samples) {
  return static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }) -
                                  samples.begin());
}

// The heard sound from where `expected` begins: the device plays silence
// between opening and the first block, which is skipped by lining up the
// first sounding samples.
std::vector<std::int16_t> Aligned(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& expected) {
  const std::size_t heardStart = FirstSound(heard);
  const std::size_t expectedStart = FirstSound(expected);
  if (heardStart < expectedStart || heardStart == heard.size()) return {};
  return {heard.begin() + static_cast<std::ptrdiff_t>(heardStart - expectedStart), heard.end()};
}

// Frame by frame as the block handler fades in over the first block:
// sample * i / frames.
std::vector<std::int16_t> FadedIn(std::vector<std::int16_t> samples, int channels, std::size_t from = 0,
                                  int block = kBlock) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(block) && from + i * channels < samples.size(); ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t& s = samples[from + i * channels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * static_cast<std::int32_t>(i) / block);
    }
  }
  return samples;
}

class PlaybackTest : public WindowTest {
 protected:
  // Filter off and the level at the top: the filter passes the sound
  // through unchanged, so what is heard is the source itself.
  WindowDriver& CreatePassThroughWindow() {
    WindowDriver& w = CreateWindow();
    w.View().TrackBar1->SetPosition(0);
    w.BlendBMP2Click();
    w.Window().TesviaMode21->trigger();
    return w;
  }

  bool WaitForPlaybackEnd(WindowDriver& w, int milliseconds = 15000) {
    return PumpUntil([&] { return !w.Device().Enabled(); }, milliseconds);
  }
};

TEST_F(PlaybackTest, PlaysTheSourceToItsLastFrameAfterAFadeIn) {
  WindowDriver& w = CreatePassThroughWindow();
  // Not a whole number of blocks, so the last block ends in silence.
  const std::vector<std::int16_t> source = Ramp(2 * (3 * kBlock + 1234), 7, 11);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, source))));
  Click(w, w.View().Play);
  EXPECT_EQ(w.State(), QStringLiteral("play"));
  EXPECT_TRUE(w.Device().Enabled());
  EXPECT_EQ(w.Device().BufSize1(), kBlock);
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  EXPECT_EQ(w.Position(), 0) << "rewound at the end";
  EXPECT_EQ(w.View().ProgressBar1->value(), 0) << "the bar follows the rewind";

  const std::vector<std::int16_t> expected = FadedIn(source, 2);
  const std::vector<std::int16_t> heard = Aligned(Captured(), expected);
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
  EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()), heard.end(),
                          [](std::int16_t s) { return s == 0; }));
}

TEST_F(PlaybackTest, MonoSourcePlaysMono) {
  WindowDriver& w = CreatePassThroughWindow();
  const std::vector<std::int16_t> source = Ramp(kBlock + 500, 3, 5);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("mono.wav"), Wav(1, source))));
  w.PlayStart();
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_EQ(w.Device().Channnels(), mwMono);
  const std::vector<std::int16_t> expected = FadedIn(source, 1);
  const std::vector<std::int16_t> heard = Aligned(Captured(), expected);
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
}

// A stop fades out at once and skips nothing: what was heard ends where
// the next Play begins.
TEST_F(PlaybackTest, StopFadesOutAtOnceAndPlayResumesWhereTheSoundStopped) {
  WindowDriver& w = CreatePassThroughWindow();
  const std::vector<std::int16_t> source = Ramp(2 * 44100 * 3, 1, 3);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, source))));
  w.PlayStart();
  Pump(700);
  Click(w, w.View().Stop);
  EXPECT_FALSE(w.Device().Enabled());
  EXPECT_FALSE(w.Window().StopRequested);
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  const int stoppedAt = w.Position();
  ASSERT_GT(stoppedAt, 0);
  ASSERT_LT(stoppedAt, 44100 * 3);

  const std::vector<std::int16_t> played = FadedIn(source, 2);
  const std::vector<std::int16_t> before = Aligned(Captured(), played);
  const auto whole = static_cast<std::size_t>(stoppedAt) * 2;
  ASSERT_GE(before.size(), whole + 2 * 256);
  EXPECT_TRUE(std::equal(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(whole), before.begin()))
      << "heard whole up to the stop";
  for (std::size_t i = whole; i < whole + 2 * 256; ++i) {
    ASSERT_LE(std::abs(before[i]), std::abs(played[i])) << "faded out, frame " << i / 2;
  }
  EXPECT_TRUE(std::all_of(before.begin() + static_cast<std::ptrdiff_t>(whole + 2 * 256), before.end(),
                          [](std::int16_t s) { return s == 0; }))
      << "silent after the fade";

  w.PlayStart();
  Pump(300);
  Click(w, w.View().Stop);
  const std::size_t from = static_cast<std::size_t>(stoppedAt) * 2;
  const std::vector<std::int16_t> resumed(source.begin() + static_cast<std::ptrdiff_t>(from),
                                          source.begin() + static_cast<std::ptrdiff_t>(from + 2 * kBlock));
  const std::vector<std::int16_t> expected = FadedIn(resumed, 2);
  const std::vector<std::int16_t> heard = Aligned(Captured(), expected);
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));

  w.ActionList1Update();
  EXPECT_TRUE(w.View().Rewind->isEnabled());
  Click(w, w.View().Rewind);
  EXPECT_EQ(w.Position(), 0);
}

TEST_F(PlaybackTest, RewindDuringPlaybackStopsAndGoesBack) {
  WindowDriver& w = CreatePassThroughWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, Ramp(2 * 44100 * 2)))));
  w.PlayStart();
  Pump(300);
  w.RewindExecute();
  EXPECT_FALSE(w.Device().Enabled());
  EXPECT_EQ(w.Position(), 0);
}

// 24-bit samples that are 16-bit values moved up a byte: libsndfile decodes
// them ahead on a thread of its own, and they narrow back exactly.
std::string Wav24(int channels, const std::vector<std::int16_t>& samples) {
  std::string data;
  for (const std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    data += {'\0', static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
  }
  return Riff(Fmt(static_cast<std::uint16_t>(channels), 44100, 24) + Chunk("data", data));
}

TEST_F(PlaybackTest, DecodedSourcePlaysToItsLastFrameAndRewindsMidway) {
  WindowDriver& w = CreatePassThroughWindow();
  const std::vector<std::int16_t> source = Ramp(2 * (30 * kBlock + 777), 5, 13);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("wide.wav"), Wav24(2, source))));
  ASSERT_TRUE(w.IsMp3Source());
  w.PlayStart();
  Pump(400);
  w.RewindExecute();
  EXPECT_EQ(w.Position(), 0);

  w.PlayStart();
  ASSERT_TRUE(WaitForPlaybackEnd(w, 30000));
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  // Sources read through the converting input play in blocks of their own.
  const std::vector<std::int16_t> expected = FadedIn(source, 2, 0, w.Device().BufSize1());
  const std::vector<std::int16_t> heard = Aligned(Captured(), expected);
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
}

// The level slider moved while blocks are queued: the change is heard in
// the next piece the device plays, not after the queued blocks.
TEST_F(PlaybackTest, SliderChangeIsHeardInTheNextPiecePlayed) {
  WindowDriver& w = CreatePassThroughWindow();
  const std::vector<std::int16_t> source(2 * 44100 * 2, 16000);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("steady.wav"), Wav(2, source))));
  w.PlayStart();
  Pump(500);
  const std::int64_t heardBefore = w.HeardFrame();
  w.View().TrackBar1->SetPosition(50);
  const std::int64_t heardAfter = w.HeardFrame();
  ASSERT_GT(w.Position(), heardAfter + 4410) << "the reader is ahead";
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  const std::vector<std::int16_t> heard = Aligned(Captured(), FadedIn(source, 2));
  std::size_t firstChanged = kBlock;  // after the fade-in
  while (firstChanged * 2 < heard.size() && heard[firstChanged * 2] == 16000) ++firstChanged;
  // The gain glides, so the very first samples may still round to the old
  // level; the device's pieces are 1024 frames at most.
  EXPECT_GE(static_cast<std::int64_t>(firstChanged), heardBefore);
  EXPECT_LE(static_cast<std::int64_t>(firstChanged), heardAfter + 1024 + 8);
  ASSERT_LT(firstChanged * 2 + 2 * kBlock, heard.size());
  EXPECT_LT(heard[(firstChanged + kBlock) * 2], 9000) << "the level glides to half";
}

TEST_F(PlaybackTest, ClippingLightsTheOverflowLamp) {
  WindowDriver& w = CreateWindow();
  w.View().TrackBar1->SetPosition(0);
  w.View().TrackBar2->SetPosition(0);
  std::vector<std::int16_t> source(2 * 44100);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = (i / 20) % 2 ? 32767 : -32768;
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("loud.wav"), Wav(2, source))));
  int brightest = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout,
                   [&] { brightest = std::max(brightest, w.View().BlendBMP1->BlendRatio()); });
  watch.start(5);
  w.PlayStart();
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_GT(brightest, 90);
}

TEST_F(PlaybackTest, Mp3PlaysAtTheOutputRateAndSaysPlay) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(QStringLiteral(RUVOWF_TEST_DATA "/tone22k_mono.mp3")));
  Click(w, w.View().Play);
  EXPECT_TRUE(w.Device().Enabled());
  EXPECT_EQ(w.Device().SamplesPerSec(), 44100u);
  EXPECT_EQ(w.Device().Channnels(), mwStereo);
  EXPECT_EQ(w.State(), QStringLiteral("play"));
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  EXPECT_EQ(w.Position(), 0);
  EXPECT_TRUE(services_.Messages.isEmpty()) << services_.Messages.join(u'\n').toStdString();
}

TEST_F(PlaybackTest, MissingSoundDeviceIsReportedInTheStatusBar) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("a.wav"), Wav(2, Ramp(20000)))));
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-sound-system");
  w.PlayStart();
  qputenv("SDL_AUDIODRIVER", driver);
  EXPECT_FALSE(w.Device().Enabled());
  EXPECT_EQ(w.Message(), QStringLiteral("wave device can not open"));
  EXPECT_EQ(w.State(), QStringLiteral("non"));
  w.ActionList1Update();
  EXPECT_TRUE(w.View().Play->isEnabled());
}

TEST_F(PlaybackTest, ConversionMessagesShowOncePerOperation) {
  WindowDriver& w = CreateWindow();
  for (int i = 0; i < 3; ++i) w.Source().Readers().MacmMP3In1.Mp3.OnReport("Mp3Data.convert", "damaged frame");
  EXPECT_EQ(services_.Messages.size(), 1);
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("a.wav"), Wav(2, Ramp(2000)))));
  for (int i = 0; i < 3; ++i) w.Source().Readers().MacmMP3In1.Mp3.OnReport("Mp3Data.convert", "damaged frame");
  EXPECT_EQ(services_.Messages.size(), 2) << "a new operation may report again";
  EXPECT_EQ(services_.Messages.back(), QStringLiteral("Mp3Data.convert: damaged frame"));
}

TEST_F(PlaybackTest, ModeChosenDuringPlaybackWaitsForTheNextStart) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("a.wav"), Wav(2, Ramp(2 * 44100)))));
  w.PlayStart();
  EXPECT_TRUE(w.Control().Filter.SoftStart);
  w.Window().TesviaMode21->trigger();
  EXPECT_TRUE(w.Window().TesviaMode21->isChecked());
  EXPECT_TRUE(w.Control().Filter.SoftStart) << "the running playback keeps its mode";
  w.StopExecute();
  w.PlayStart();
  EXPECT_FALSE(w.Control().Filter.SoftStart);
  w.StopExecute();
}

// ---- Seeking ----

// The samples `ruvowf-cli convert` writes for `source` with the filter
// passing the sound through, as the pass-through window plays it.
std::vector<std::int16_t> ToolOutput(const QString& source, const QString& output) {
  QProcess cli;
  cli.start(QStringLiteral(RUVOWF_CLI),
            {QStringLiteral("convert"), source, output, QStringLiteral("--filter"), QStringLiteral("off"),
             QStringLiteral("--level"), QStringLiteral("100"), QStringLiteral("--mode"), QStringLiteral("2")});
  EXPECT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  QFile file(output);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll().mid(44);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

struct SeekCase {
  const char* Name;
  const char* File;  // in the test data, or "" for a WAV made here
  int Block;         // the playback block, in frames
  bool WhilePlaying;
};

class SeekTest : public PlaybackTest, public ::testing::WithParamInterface<SeekCase> {};

// After a seek the sound goes on from the chosen frame as a fresh start
// does: the first block fades in and the filter starts afresh. With the
// filter passing the sound through, that fade is the only difference from
// what the tool writes from that frame on. While playing, the device plays
// on: the new place follows what it held without a gap longer than its own
// buffer (2048 frames at 44100 Hz).
TEST_P(SeekTest, PlaysFromTheChosenFrameWhatTheToolWritesFromThere) {
  const SeekCase& c = GetParam();
  WindowDriver& w = CreatePassThroughWindow();
  const QString source = *c.File ? QStringLiteral(RUVOWF_TEST_DATA "/") + QString::fromLatin1(c.File)
                                 : WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 2, 7, 11)));
  const std::vector<std::int16_t> tool = ToolOutput(source, FilePath(QStringLiteral("tool.wav")));
  const std::int64_t middle = static_cast<std::int64_t>(tool.size() / 4);  // frames of stereo: the middle
  ASSERT_TRUE(w.Open(source));
  if (c.WhilePlaying) {
    w.PlayStart();
    ASSERT_TRUE(PumpUntil([&] { return w.Position() > 0; }, 5000));
  }
  w.SeekTo(middle);
  if (!c.WhilePlaying) {
    EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:%1 / 0:%2")
                                                .arg(middle / 44100, 2, 10, QLatin1Char('0'))
                                                .arg(tool.size() / 2 / 44100, 2, 10, QLatin1Char('0')));
    EXPECT_FALSE(w.Device().Enabled()) << "a seek does not start playback";
    w.PlayStart();
  }
  EXPECT_TRUE(w.Device().Enabled());
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  const std::vector<std::int16_t> fromThere(tool.begin() + 2 * middle, tool.end());
  const std::vector<std::int16_t> expected = FadedIn(fromThere, 2, 0, c.Block);
  if (!c.WhilePlaying) {
    const std::vector<std::int16_t> heard = Aligned(Captured(), expected);
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
    return;
  }
  // The fade-in's first frame is silent in every channel: the block starts
  // one frame on.
  const std::vector<std::int16_t> captured = Captured();
  const auto seekBlock = std::search(captured.begin() + static_cast<std::ptrdiff_t>(FirstSound(captured)),
                                     captured.end(), expected.begin() + 2, expected.end());
  ASSERT_NE(seekBlock, captured.end()) << "the new place is heard, faded in";
  EXPECT_GT(seekBlock - captured.begin(), static_cast<std::ptrdiff_t>(FirstSound(captured)))
      << "the device played on from before the seek";
  std::size_t silence = 0;
  std::size_t longest = 0;
  for (auto at = captured.begin() + static_cast<std::ptrdiff_t>(FirstSound(captured)); at != seekBlock; ++at) {
    silence = *at == 0 ? silence + 1 : 0;
    longest = std::max(longest, silence);
  }
  EXPECT_LE(longest, 2u * 2048) << "samples of silence between the old place and the new";
}

INSTANTIATE_TEST_SUITE_P(Sources, SeekTest,
                         ::testing::Values(SeekCase{"Wav", "", kBlock, false},
                                           SeekCase{"WavWhilePlaying", "", kBlock, true},
                                           SeekCase{"Mp3", "tone44k_stereo.mp3", 4096, false},
                                           SeekCase{"Mp3WhilePlaying", "tone44k_stereo.mp3", 4096, true}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return info.param.Name; });

TEST_F(PlaybackTest, TheBarTakesTheUserThereAndItsKeysStepFiveSeconds) {
  WindowDriver& w = CreatePassThroughWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, Ramp(2 * 44100 * 20)))));
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:00 / 0:20"));
  QTest::mouseClick(w.View().ProgressBar1, Qt::LeftButton, {}, QPoint(w.View().ProgressBar1->width() / 2, 5));
  EXPECT_NEAR(w.Position(), 10 * 44100, 44100 / 2);
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:10 / 0:20"));
  w.View().ProgressBar1->setFocus();
  QTest::keyClick(w.View().ProgressBar1, Qt::Key_Right);
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:15 / 0:20"));
  QTest::keyClick(w.View().ProgressBar1, Qt::Key_Left);
  QTest::keyClick(w.View().ProgressBar1, Qt::Key_Left);
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:05 / 0:20"));
  QTest::keyClick(w.View().ProgressBar1, Qt::Key_Home);
  EXPECT_EQ(w.Position(), 0);
}

// Two presses that come before the first is heard go ten seconds on, not
// five.
// Stereo frames that tell their own place in the source: the low 16 bits
// on the left, the rest on the right.
std::vector<std::int16_t> PlaceCoded(std::int64_t frames) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(2 * frames));
  for (std::int64_t f = 0; f < frames; ++f) {
    samples[static_cast<std::size_t>(2 * f)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(f & 0xffff));
    samples[static_cast<std::size_t>(2 * f + 1)] = static_cast<std::int16_t>(f >> 16);
  }
  return samples;
}

// The first place at or after `from` frames where eight frames in a row
// tell consecutive places; -1 when there is none.
std::int64_t FirstPlaceFrom(const std::vector<std::int16_t>& heard, std::int64_t from) {
  const auto place = [&](std::size_t frame) {
    return (std::int64_t{heard[2 * frame + 1]} << 16) | static_cast<std::uint16_t>(heard[2 * frame]);
  };
  for (std::size_t f = 0; f + 8 <= heard.size() / 2; ++f) {
    bool run = place(f) >= from;
    for (std::size_t k = 1; run && k < 8; ++k) run = place(f + k) == place(f) + std::int64_t(k);
    if (run) return place(f);
  }
  return -1;
}

// Two quick steps on the bar go 10 s on from the place being heard, not
// from the reader's, which is a few blocks ahead.
TEST_F(PlaybackTest, QuickStepsOnTheBarAddUpFromThePlaceHeard) {
  WindowDriver& w = CreatePassThroughWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, PlaceCoded(44100 * 30)))));
  w.PlayStart();
  ASSERT_TRUE(PumpUntil([&] { return w.HeardFrame() > 0; }, 5000));
  Pump(300);
  const std::int64_t heardBefore = w.HeardFrame();
  for (int i = 0; i < 2; ++i) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, {});
    QCoreApplication::sendEvent(w.View().ProgressBar1, &right);
  }
  const std::int64_t heardAfter = w.HeardFrame();
  ASSERT_GT(w.Position(), heardAfter + kBlock) << "the reader is ahead";
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:%1 / 0:30").arg((heardBefore + 10 * 44100) / 44100));
  ASSERT_TRUE(PumpUntil([&] { return w.HeardFrame() >= heardBefore + 10 * 44100; }, 5000));
  const std::int64_t seekHeard = w.HeardFrame();
  ASSERT_TRUE(PumpUntil([&] { return w.HeardFrame() > seekHeard + 2 * kBlock; }, 5000));
  w.StopExecute();
  // The new place fades in over its first block; the place is exact after it.
  const std::int64_t resumed = FirstPlaceFrom(Captured(), heardBefore + 10 * 44100);
  EXPECT_GE(resumed, heardBefore + 10 * 44100);
  EXPECT_LE(resumed, heardAfter + 10 * 44100 + kBlock);
}

// Stopped, a seek shows on the bar at once, also after a stop request that
// found nothing playing.
TEST_F(PlaybackTest, TheBarShowsASeekWhileStopped) {
  WindowDriver& w = CreatePassThroughWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, Ramp(2 * 44100 * 20)))));
  w.SeekTo(44100);
  w.RewindExecute();
  w.SeekTo(10 * 44100);
  EXPECT_EQ(w.View().ProgressBar1->value(), 50);
  EXPECT_EQ(w.View().TimeReadout->text(), QStringLiteral("0:10 / 0:20"));
}

// A loud file clips; the places show on the bar until a setting changes.
TEST_F(PlaybackTest, ClipsAreMarkedOnTheBarUntilASettingChanges) {
  WindowDriver& w = CreateWindow();
  std::vector<std::int16_t> loud(2 * 44100);
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 200) % 2 ? 32000 : -32000;
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("loud.wav"), Wav(2, loud))));
  w.View().TrackBar1->SetPosition(0);
  w.PlayStart();
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_GT(w.View().ProgressBar1->ClipMarkCount(), 0);
  w.Tick();
  EXPECT_GT(w.View().ProgressBar1->ClipMarkCount(), 0) << "kept while nothing changes";
  w.View().TrackBar1->SetPosition(50);
  w.Tick();
  EXPECT_EQ(w.View().ProgressBar1->ClipMarkCount(), 0);
}

// ---- The output device ----

TEST_F(PlaybackTest, AChosenOutputThatIsGoneFallsBackToTheDefaultWithAMessage) {
  WriteSetting(QStringLiteral("OutputDevice"), QStringLiteral("Gone Headphones"));
  WindowDriver& w = CreatePassThroughWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * kBlock)))));
  w.PlayStart();
  EXPECT_EQ(w.Message(), QStringLiteral("Gone Headphones is not available; the default output plays."));
  EXPECT_EQ(w.Device().DeviceID(), WaveDevice::kDefaultDevice);
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  EXPECT_FALSE(Captured().empty()) << "played on the default output";
}

// The chosen output taken away while it plays (unplugged, or its server's
// output removed): playback stops where it is and says so, and the next
// Play goes on on the default output at once, though the sound system may
// still list the one that went.
TEST_F(PlaybackTest, AnOutputTakenAwayStopsPlaybackAndTheNextPlayTakesTheDefault) {
  WriteSetting(QStringLiteral("OutputDevice"), QStringLiteral("Headphones"));
  WindowDriver& w = CreatePassThroughWindow();
  auto scripted = std::make_unique<ScriptedWaveDevice>();
  ScriptedWaveDevice& device = *scripted;
  device.Outputs = {"Speakers", "Headphones"};
  w.Device().SetDevice(std::move(scripted));
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 5)))));
  w.PlayStart();
  EXPECT_EQ(device.OpenedDeviceId(), 1u);
  ASSERT_TRUE(device.FinishNext());
  device.Gone = true;
  ASSERT_TRUE(device.FinishNext());
  ASSERT_TRUE(PumpUntil([&] { return !w.Playing(); }, 5000));
  EXPECT_EQ(w.Message(), QStringLiteral("Headphones is gone; playback stopped. Play goes on on the default output."));
  EXPECT_EQ(w.State(), QStringLiteral("stop"));
  EXPECT_GT(w.Position(), 0) << "stopped where it was";
  device.Gone = false;
  w.PlayStart();
  EXPECT_TRUE(w.Playing());
  EXPECT_EQ(device.OpenedDeviceId(), WaveDevice::kDefaultDevice);
  EXPECT_EQ(w.Message(), QStringLiteral("Headphones is not available; the default output plays."));
}

// A sound system left without sound twice within seconds (the device's
// thread came too late) gets a buffer twice as large, twice at most;
// playback goes on and the status says so. Once is not enough: a stall of
// the whole system would have starved any buffer. Once the busy spell is
// over, each Play after half a minute played without starving tries a
// buffer half as large, back to the device's own choice.
TEST_F(PlaybackTest, ADeviceThatStarvesPlaysOnWithALargerBufferUntilCalmAgain) {
  WindowDriver& w = CreatePassThroughWindow();
  auto scripted = std::make_unique<ScriptedWaveDevice>();
  ScriptedWaveDevice& device = *scripted;
  w.Device().SetDevice(std::move(scripted));
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 35)))));
  w.PlayStart();
  EXPECT_EQ(device.OpenedBufferFrames(), 0u) << "the device's own choice first";
  device.Starved = 1;
  ASSERT_TRUE(device.FinishNext());
  Pump(200);
  EXPECT_EQ(device.OpenCalls(), 1) << "starved once";
  for (const std::uint32_t frames : {2048u, 4096u}) {
    device.Starved = 2;
    ASSERT_TRUE(device.FinishNext());
    ASSERT_TRUE(PumpUntil([&] { return device.OpenedBufferFrames() == frames; }, 5000)) << frames;
    EXPECT_TRUE(w.Playing());
    EXPECT_EQ(w.Message(), QStringLiteral("The sound system could not keep up; playing with a buffer of %1 ms.")
                               .arg(frames * 1000 / 44100));
  }
  const int opens = device.OpenCalls();
  device.Starved = 2;
  ASSERT_TRUE(device.FinishNext());
  Pump(200);
  EXPECT_EQ(device.OpenCalls(), opens) << "no larger than 4096 frames";
  EXPECT_TRUE(w.Playing());

  const auto playSeconds = [&](int seconds) {
    for (int block = 0; block < seconds * 10; ++block) {
      ASSERT_TRUE(PumpUntil([&] { return device.FinishNext(); }, 5000)) << block;
    }
  };
  w.RewindExecute();
  w.PlayStart();
  EXPECT_EQ(device.OpenedBufferFrames(), 4096u) << "it starved at 4096 frames too";
  playSeconds(20);
  w.RewindExecute();
  w.PlayStart();
  EXPECT_EQ(device.OpenedBufferFrames(), 4096u) << "20 s is not yet long enough";
  for (const std::uint32_t frames : {2048u, 0u}) {
    playSeconds(31);
    w.RewindExecute();
    w.PlayStart();
    EXPECT_EQ(device.OpenedBufferFrames(), frames);
    EXPECT_TRUE(w.Playing());
  }
}

TEST_F(PlaybackTest, TheOutputMenuListsTheSoundSystemsOutputsAndTheChoiceIsUsedFromTheNextPlay) {
  WindowDriver& w = CreatePassThroughWindow();
  emit w.View().OutputDevice1->aboutToShow();
  const QList<QAction*> items = w.View().OutputDevice1->actions();
  const std::vector<std::string> outputs = w.Device().OutputNames();
  ASSERT_EQ(items.size(), static_cast<qsizetype>(outputs.size() + 1));
  EXPECT_TRUE(items.front()->isChecked()) << "the default output, as ever";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(items[qsizetype(i + 1)]->text().toStdString(), outputs[i]);
  }
  if (outputs.empty()) GTEST_SKIP() << "the sound system lists no outputs here";
  items.back()->trigger();
  EXPECT_EQ(ReadSetting(QStringLiteral("OutputDevice")), QString::fromStdString(outputs.back()));
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * kBlock)))));
  w.PlayStart();
  EXPECT_EQ(w.Device().DeviceID(), outputs.size() - 1);
  EXPECT_EQ(w.Message(), QString());
  ASSERT_TRUE(WaitForPlaybackEnd(w));
  items.front()->trigger();
  EXPECT_EQ(ReadSetting(QStringLiteral("OutputDevice")), QString());
}

// ---- Fair comparison ----

// Loudness of the heard sound from `from` to `to` seconds.
double HeardLoudness(const std::vector<std::int16_t>& heard, double from, double to) {
  LoudnessMeter meter(2, LoudnessMeter::Extent::Loudness);
  const auto first = static_cast<std::size_t>(from * 44100) * 2;
  const auto last = std::min(heard.size(), static_cast<std::size_t>(to * 44100) * 2);
  if (first < last) meter.Add(heard.data() + first, (last - first) / 2);
  return meter.Result().Integrated;
}

class FairComparisonTest : public PlaybackTest, public ::testing::WithParamInterface<bool> {};

// The filter on for the first half, off for the second: with the option,
// the second half plays as loud as the first; without it, quieter.
TEST_P(FairComparisonTest, SwitchingTheFilterOffKeepsTheLoudnessOnlyWhenAsked) {
  const bool fair = GetParam();
  WindowDriver& w = CreateWindow();
  if (fair) w.View().FairComparison1->trigger();
  w.View().TrackBar2->SetPosition(0);  // the most filter
  std::vector<std::int16_t> music;
  for (int i = 0; i < 44100 * 7; ++i) {
    const double t = i / 44100.0;
    const auto s = static_cast<std::int16_t>(
        std::lround(3000 * std::sin(2 * M_PI * 110 * t) + 2000 * std::sin(2 * M_PI * 3300 * t)));
    music.insert(music.end(), {s, s});
  }
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("music.wav"), Wav(2, music))));
  w.PlayStart();
  ASSERT_TRUE(PumpUntil([&] { return w.Position() >= 44100 * 7 / 2; }, 10000));
  w.BlendBMP2Click();
  const double switchedAt = w.Position() / 44100.0;
  ASSERT_TRUE(WaitForPlaybackEnd(w, 15000));
  const std::vector<std::int16_t> heard = Captured();
  const std::size_t start = heard.empty() ? 0 : FirstSound(heard) / 2;
  const std::vector<std::int16_t> aligned(heard.begin() + static_cast<std::ptrdiff_t>(2 * start), heard.end());
  const double filtered = HeardLoudness(aligned, 1.0, switchedAt - 1.0);
  const double plain = HeardLoudness(aligned, switchedAt + 0.6, 6.5);
  if (fair) {
    EXPECT_NEAR(plain, filtered, 1.0) << "filtered " << filtered << " LUFS, plain " << plain << " LUFS";
  } else {
    EXPECT_LT(plain, filtered - 1.5) << "the filter is louder, which the option makes up for";
  }
}

INSTANTIATE_TEST_SUITE_P(Options, FairComparisonTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Fair") : std::string("AsEver");
                         });

}  // namespace
