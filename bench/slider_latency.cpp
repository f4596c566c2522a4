// How soon a slider move reaches the sound: the real window plays a file
// through SDL's disk driver (writing to /dev/null, at real-time pace) while
// the level slider moves at random moments. For each move it measures the
// time until the block handler hands out the first block made with the new
// setting, and how many blocks are queued at the device ahead of that
// block; the move is heard after both.
//   build/bench/slider_latency [MOVES]
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "MyHSlide.h"
#include "Settings.h"
#include "TMWaveFile.h"
#include "rvfMain.h"

namespace {

constexpr double kBlockMilliseconds = 100.0;

QString WriteMusic(const QTemporaryDir& folder, int seconds) {
  const QString path = folder.filePath(QStringLiteral("music.wav"));
  TMWaveFile writer;
  writer.SetFileName(path.toStdString());
  writer.OpenWrite();
  std::vector<std::int16_t> block(2 * 4410);
  for (int b = 0; b < seconds * 10; ++b) {
    for (std::size_t i = 0; i < block.size(); i += 2) {
      block[i] = block[i + 1] = static_cast<std::int16_t>(((i / 2 + b) % 100) * 200 - 10000);
    }
    writer.WriteBlock16(block.data(), 4410);
  }
  writer.Close();
  return path;
}

struct Sample {
  double Milliseconds;
  int QueuedAhead;
};

void PrintSummary(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
    return a.Milliseconds + a.QueuedAhead * kBlockMilliseconds < b.Milliseconds + b.QueuedAhead * kBlockMilliseconds;
  });
  double worstHandler = 0;
  int worstQueue = 0;
  for (const Sample& s : samples) {
    worstHandler = std::max(worstHandler, s.Milliseconds);
    worstQueue = std::max(worstQueue, s.QueuedAhead);
  }
  const Sample& median = samples[samples.size() / 2];
  const Sample& worst = samples.back();
  std::printf("%zu moves\n", samples.size());
  std::printf("change to first changed block leaving the handler: worst %.1f ms (%.2f blocks)\n", worstHandler,
              worstHandler / kBlockMilliseconds);
  std::printf("blocks queued ahead of it: at most %d\n", worstQueue);
  std::printf("change to heard: median %.0f ms, worst %.0f ms (%.2f blocks)\n",
              median.Milliseconds + median.QueuedAhead * kBlockMilliseconds,
              worst.Milliseconds + worst.QueuedAhead * kBlockMilliseconds,
              (worst.Milliseconds + worst.QueuedAhead * kBlockMilliseconds) / kBlockMilliseconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  QTemporaryDir folder;
  qputenv("HOME", folder.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", "/dev/null");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  SetInstallFolder(folder.path());

  TFruvowf window;
  window.show();
  const QString music = WriteMusic(folder, moves / 2 + 10);
  if (!window.LoadSourceFile(music)) return 1;

  std::vector<Sample> samples;
  QElapsedTimer sinceMove;
  bool movePending = false;
  // The handler as installed, observed from outside.
  auto handler = window.Playback().MWaveOut1.OnNewData;
  window.Playback().MWaveOut1.OnNewData = [&](TMWaveS& sender, std::int32_t siz, TMWaveHDR& block, bool& uf) {
    const bool changed = movePending;
    movePending = false;
    handler(sender, siz, block, uf);
    if (changed) samples.push_back({sinceMove.nsecsElapsed() / 1e6, window.Playback().MWaveOut1.QueuedCount()});
  };
  window.PlayStart();

  QTimer mover;
  mover.setSingleShot(true);
  QObject::connect(&mover, &QTimer::timeout, [&] {
    if (static_cast<int>(samples.size()) >= moves) {
      window.StopExecute();
      QApplication::quit();
      return;
    }
    window.View().TrackBar1->SetPosition(window.View().TrackBar1->Position() == 50 ? 40 : 50);
    sinceMove.start();
    movePending = true;
    mover.start(300 + QRandomGenerator::global()->bounded(200));
  });
  mover.start(500);
  QApplication::exec();
  PrintSummary(samples);
  return 0;
}
