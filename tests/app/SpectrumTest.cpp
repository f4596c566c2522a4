// The spectrum in the information panel: the Setting menu's item that
// turns it on (F6, remembered), the picture of what is heard while
// playing, the last picture kept after, and the file's information back
// once another file opens.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <cmath>
#include <numbers>
#include <random>

#include "Settings.h"
#include "TSpectrumView.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"

namespace {

using namespace wavefixtures;

// `seconds` of a stereo sine at `hz`.
std::string SineWav(double hz, double seconds) {
  // The fraction is cut off: 1.5 s gives 66150 frames, and so 132300 samples, left and right
  // interleaved.
  const int frames = int(seconds * 44100);
  std::vector<std::int16_t> samples(std::size_t(2 * frames));
  for (int i = 0; i < frames; ++i) {
    // A peak of 8000 is about a quarter of full scale, so the tone itself stays well away from
    // clipping.
    const auto v = std::int16_t(8000 * std::sin(2 * std::numbers::pi * hz * i / 44100));
    samples[std::size_t(2 * i)] = v;
    samples[std::size_t(2 * i + 1)] = v;
  }
  return Wav(2, samples);
}

// The column where the heard line, in the skin's amber, climbs highest.
int LoudestColumn(const QImage& picture) {
  // Stays -1 when no amber pixel is found, which then fails a comparison with an expected column.
  int best = -1;
  int bestY = picture.height();
  for (int x = 0; x < picture.width(); ++x) {
    // Only rows above the best one so far are searched. A later column must therefore be strictly
    // higher to win, and among equal peaks the leftmost is returned.
    for (int y = 0; y < bestY; ++y) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 140 && c.green() < 210 && c.blue() < 130) {
        best = x;
        bestY = y;
        break;
      }
    }
  }
  return best;
}

class SpectrumTest : public WindowTest {
 protected:
  bool SpectrumShown(WindowDriver& w) { return w.View().Spectrum1->isVisible(); }
};

TEST_F(SpectrumTest, TheSettingMenuShowsTheItemCheckedOnF6) {
  WindowDriver& w = CreateWindow();
  QAction* item = w.View().ViewSpectro1;
  EXPECT_TRUE(w.View().Setting1->actions().contains(item));
  EXPECT_TRUE(item->isVisible());
  EXPECT_TRUE(item->isCheckable());
  EXPECT_TRUE(item->isChecked()) << "on from the start";
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F6));
  item->trigger();
  EXPECT_FALSE(item->isChecked());
  // The setting is read back only after the window has closed, as a later start would find it.
  w.Window().close();
  EXPECT_EQ(ReadSetting(QStringLiteral("@ViewSpectro1")), QStringLiteral("0"));
}

TEST_F(SpectrumTest, AStoredUncheckedItemStartsUnchecked) {
  // Stored before the window is created, because the item takes its state from the setting at the
  // start.
  WriteSetting(QStringLiteral("@ViewSpectro1"), QStringLiteral("0"));
  WindowDriver& w = CreateWindow();
  EXPECT_FALSE(w.View().ViewSpectro1->isChecked());
}

TEST_F(SpectrumTest, PlayingShowsTheSpectrumOfWhatIsHeardAndKeepsTheLastPictureAfter) {
  WindowDriver& w = CreateWindow();
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("sine.wav"), SineWav(1000, 1.5))));
  EXPECT_FALSE(SpectrumShown(w)) << "nothing heard yet: the information shows";
  EXPECT_TRUE(w.View().Memo1->isVisible());
  w.PlayStart();
  ASSERT_TRUE(PumpUntil([&] { return SpectrumShown(w); }, 2000));
  Pump(300);
  const QImage picture = w.View().Spectrum1->grab().toImage();
  // The expected column is computed from the width of the grabbed picture, so both columns are
  // counted in the same pixels.
  const double expected = TSpectrumView::XOfHz(1000, picture.width());
  EXPECT_NEAR(LoudestColumn(picture), expected, 4) << "the sine's peak at 1 kHz";

  ASSERT_TRUE(PumpUntil([&] { return !w.Playing(); }, 15000));
  Pump(100);
  // The tick is run by hand after playback has ended, to show that a further update does not take
  // the picture away.
  w.Tick();
  EXPECT_TRUE(SpectrumShown(w)) << "the last picture stays";
  w.View().ViewSpectro1->trigger();
  EXPECT_FALSE(SpectrumShown(w));
  w.View().ViewSpectro1->trigger();
  EXPECT_TRUE(SpectrumShown(w));

  const QString other = WriteFile(QStringLiteral("other.wav"), SineWav(300, 0.5));
  ASSERT_TRUE(w.Open(other));
  w.Tick();
  EXPECT_FALSE(SpectrumShown(w)) << "another file: its information shows";
  EXPECT_TRUE(w.View().Memo1->isVisible());

  w.PlayStart();
  // Both conditions must hold at once: the half second of sound has ended and its picture is still
  // up. Opening the same path again must then clear it, so a comparison of file names would not be
  // enough to decide this.
  ASSERT_TRUE(PumpUntil([&] { return SpectrumShown(w) && !w.Playing(); }, 5000));
  ASSERT_TRUE(w.Open(other));
  EXPECT_FALSE(SpectrumShown(w)) << "the same file opened again: its information shows";
}

TEST_F(SpectrumTest, TurnedOnWhilePlayingItShowsAtOnce) {
  WriteSetting(QStringLiteral("@ViewSpectro1"), QStringLiteral("0"));
  WindowDriver& w = CreateWindow();
  // Three seconds of sound outlast the 300 ms wait and the 500 ms limit below, so the item is
  // switched on during playback.
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("sine.wav"), SineWav(440, 3))));
  w.PlayStart();
  Pump(300);
  EXPECT_FALSE(SpectrumShown(w));
  w.View().ViewSpectro1->trigger();
  EXPECT_TRUE(PumpUntil([&] { return SpectrumShown(w); }, 500));
  w.StopExecute();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The event is only counted. Returning false passes it on, so the widget still paints as
    // usual.
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Each picture shown costs a round trip to the display server, so levels
// that move no line by a visible amount (a steady tone, silence) are not
// shown again; any band that moves is.
TEST_F(SpectrumTest, TheViewShowsAPictureOnlyWhenALineMoves) {
  QWidget panel;
  panel.resize(200, 140);
  TSpectrumView view(&panel);
  PaintCounter counter(&view);
  panel.show();
  std::vector<float> heard(96, -40.0f);
  std::vector<float> incoming(96, -50.0f);
  view.SetLevels(heard, incoming);
  ASSERT_TRUE(PumpUntil([&] { return counter.Paints > 0; }, 1000));
  Pump(50);
  // The baseline is taken after a further 50 ms, so that paints caused by showing the panel are
  // not charged to the first case.
  const int shown = counter.Paints;

  const struct {
    const char* What;
    std::size_t Band;
    float HeardChange;
    float IncomingChange;
    bool Shown;
  } cases[] = {
      {"the same levels", 0, 0.0f, 0.0f, false},          {"a change far under a pixel", 50, 0.01f, 0.0f, false},
      {"a heard band up 3 dB", 50, 3.0f, 0.0f, true},     {"an incoming band down 3 dB", 10, 0.0f, -3.0f, true},
      {"the highest band up 3 dB", 95, 3.0f, 0.0f, true},
  };
  int expected = shown;
  for (const auto& c : cases) {
    // Changes add up from case to case. Band 50 goes from -40 to -39.99 and then to -36.99, and
    // each case is judged against the picture before it.
    heard[c.Band] += c.HeardChange;
    incoming[c.Band] += c.IncomingChange;
    view.SetLevels(heard, incoming);
    // The loop runs between cases because Qt merges pending updates of a widget, and two changes
    // could otherwise end in one paint.
    Pump(50);
    // Over the five cases the expected count rises by 0, 0, 1, 1 and 1, so an extra paint fails as
    // surely as a missing one.
    expected += c.Shown ? 1 : 0;
    EXPECT_EQ(counter.Paints, expected) << c.What;
  }
  const QImage picture = view.grab().toImage();
  EXPECT_EQ(picture.size(), view.size()) << "a picture asked for is still drawn whole";
}

// Each picture is drawn into the one shown before: after any run of levels
// and a change of size, it is the picture a fresh view draws of the last
// levels, to the pixel.
TEST_F(SpectrumTest, APictureDrawnOverTheLastOneIsThePictureDrawnAfresh) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> level(-100.0f, 5.0f);
  const auto levels = [&](std::size_t bands) {
    std::vector<float> out(bands);
    for (float& l : out) l = level(random);
    return out;
  };
  QWidget panel;
  panel.resize(200, 140);
  TSpectrumView view(&panel);
  std::vector<float> heard;
  std::vector<float> incoming;
  for (int step = 0; step < 40; ++step) {
    // Now and then a picture far from the last, mostly small moves; and a
    // change of size once.
    if (step % 10 == 0) {
      heard = levels(96);
      incoming = levels(96);
    } else {
      for (float& l : heard) l += level(random) / 20;
      for (float& l : incoming) l -= level(random) / 20;
    }
    if (step == 25) panel.resize(230, 120);
    view.SetLevels(heard, incoming);
    view.grab();
  }
  QWidget freshPanel;
  freshPanel.resize(panel.size());
  TSpectrumView fresh(&freshPanel);
  fresh.SetLevels(heard, incoming);
  const QImage drawnOver = view.grab().toImage();
  const QImage drawnAfresh = fresh.grab().toImage();
  ASSERT_EQ(drawnOver.size(), QSize(230, 120));
  EXPECT_EQ(drawnOver, drawnAfresh);
}

}  // namespace
