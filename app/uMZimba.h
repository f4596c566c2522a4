// The main window: its named commands and handlers, over a few parts that
// do the work, each in a file of its own: the view (every widget under its
// name, the layout and the menus), playback, the two long tasks (Convert and
// Auto Level) and opening (the Open dialog, drops, second starts and the
// command line). This class carries the English captions and a plain
// layout; the program runs its skinned form, TFruvowf, which changes nothing
// but looks.
//
// Everything runs on the GUI thread. The long operations (waiting for
// playback to stop, converting, scanning, opening) let events through while
// they run, so handlers nest inside them; the window's one activity
// (WindowModel) is how the nested and the outer code agree. Nothing a file
// does may close the window: every error of an operation ends in a message
// in status panel 0 or, inside playback, in a message box.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ControlAdapters.h"
#include "MprisPlayer.h"
#include "UserServices.h"
#include "WindowMessages.h"
#include "WindowModel.h"
#include "WindowOpening.h"
#include "WindowPlayback.h"
#include "WindowTasks.h"
#include "WindowView.h"

class OpenChannelServer;

class TFZimba : public QMainWindow {
  // Every text the window shows goes through Qt's translation, under this
  // class's name; see Translations.h.
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 private:
  // First, since the parts and the names below refer into them.
  WindowModel model_;
  WindowMessages messages_{*this};
  WindowView view_{*this};

 public:
  ~TFZimba() override;

  // ---- State ----
  FilterControl& Control = model_.Control;
  bool& StopRequested = model_.StopRequested;
  bool& SoftStart = model_.SoftStart;
  // Shows the about box; set by the about box when it is created.
  std::function<void()> ShowAboutBox;

  // ---- The parts ----
  WindowView& View() { return view_; }
  WindowPlayback& Playback() { return playback_; }
  WindowTasks& Tasks() { return tasks_; }
  WindowOpening& Opening() { return opening_; }
  WindowActivity Activity() const { return model_.Activity; }
  // The opened source and every operation on it.
  Engine& Source() { return model_.Source; }

  // ---- Operations the commands share ----
  // The source is read through the converting input.
  bool IsMp3Source() const { return model_.Source.IsDecoded(); }
  // A conversion or a level scan runs.
  bool TaskRunning() const { return model_.TaskRunning(); }
  // A long operation runs: a dropped or forwarded file is refused.
  bool DropBlocked() const { return model_.Busy(); }
  // The reader's position; negative when no source is open.
  int ReaderPosition();
  int ReaderChannels();
  bool ReaderAtEnd();
  void RewindReader();
  // 0 to 100; 0 while a stop is requested.
  int ProgressPercent();
  void SetMessageText(const QString& text);
  void SetStateText(const QString& text);
  void StopAndWait();
  void ApplyFilterMode();
  void OnOverFlow();

  // Opening a source.
  bool LoadSourceFile(const QString& path);
  bool OpenWithDialog();
  void ShowFileInfo();

  // Playback.
  void PlayStart();
  void SeekTo(std::int64_t frame);

  // ---- Handlers ----
  void FormCreate();
  void FormCloseQuery();
  void ActionList1Update();
  void Timer1Timer();
  void StatusBar1Resize();
  void Quit1Click();
  void Open1Click();
  void PlayExecute();
  void StopExecute();
  void RewindExecute();
  void ExecuteExecute();
  void AutoLevelExecute();
  void ConvertToLoudness1Click();
  void Stereo2Click(QAction* Sender);
  void N9Click();
  void BlendBMP2Click();
  void RadioSelect(QAction* Sender);
  void Setting1Click();
  void MouseRightButton1Click();
  void ZimbaSoundforWave1Click();
  void N10Click();
  void ZimbaSoundforWave2Click();
  // A path from outside: handed over by a second start (as lines), dropped
  // on the window, or named on the command line.
  void OpenExecuteMacro(const QStringList& Msg);
  void DropFiles(const QStringList& paths);

  // The dialogs, message boxes and desktop services the window uses; the
  // window keeps its own until others are given. Not owned.
  void SetUserServices(UserServices* services) { messages_.SetServices(services); }
  UserServices& Services() { return messages_.Services(); }
  // The folder of the program file, ending in a separator; help files are
  // looked up in it.
  QString ProgramFolder() const { return programFolder_; }
  void SetProgramFolder(const QString& folder);
  // The help file installed at creation; empty when there is none.
  QString HelpFile() const { return helpFile_; }

 protected:
  // Builds the components with their design settings. Subclasses adjust
  // them in their own constructor and then call FormCreate.
  explicit TFZimba(QWidget* parent = nullptr);

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ConnectHandlers();
  // Opens the web page named by a setting.
  void OpenAddress(const QString& setting);
  // The desktop's media keys and panel drive the window through it.
  void StartMediaPlayer();
  MprisPlayer::State MediaState();

  WindowPlayback playback_{model_, view_, messages_};
  WindowTasks tasks_{model_, view_, messages_, playback_};
  WindowOpening opening_{model_, view_, messages_, playback_};
  // The receiving end of the open requests a second start sends.
  OpenChannelServer* Open = nullptr;
  QString programFolder_;
  QString helpFile_;
  LabelText levelReadout_{nullptr};
  LabelText amountReadout_{nullptr};
  LabelText balanceReadout_{nullptr};
  std::unique_ptr<MprisPlayer> mediaPlayer_;
};
