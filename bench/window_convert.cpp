// Convert in the real window, timed: the window converts on its GUI thread
// and lets events through between blocks, so it should stay close to
// ruvowf-cli's speed. Prints the wall time of the window's conversion of a
// file; compare with `time ruvowf-cli convert` on the same file.
//   build/bench/window_convert FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "Settings.h"
#include "UserServices.h"
#include "rvfMain.h"

namespace {

// Answers the save dialog with a file in the temporary folder.
class SaveInto : public UserServices {
 public:
  explicit SaveInto(QString path) : path_(std::move(path)) {}
  std::optional<QString> ChooseFileToSave(QWidget*, const QString&, const QString&, const QString&) override {
    return path_;
  }
  bool ConfirmWarning(QWidget*, const QString&) override { return true; }

 private:
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_convert FILE\n");
    return 2;
  }
  QTemporaryDir folder;
  qputenv("HOME", folder.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
  qputenv("SDL_AUDIODRIVER", "dummy");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  SetInstallFolder(folder.path());
  SaveInto services(folder.filePath(QStringLiteral("out.wav")));
  TFruvowf window(&services);
  window.show();
  if (!window.LoadSourceFile(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "can not open %s\n", argv[1]);
    return 1;
  }
  QElapsedTimer timer;
  timer.start();
  window.ExecuteExecute();
  std::printf("window conversion: %.2f s\n", timer.nsecsElapsed() / 1e9);
  return 0;
}
