// The main window: every working component of the program, the state
// between operations and every command handler. This class carries the
// English captions and a plain layout; the program runs its skinned form,
// TFruvowf, which changes nothing but looks.
//
// Everything runs on the GUI thread. The long operations (waiting for
// playback to stop, converting, scanning) process events while they run, so
// handlers nest inside them; the Boolean fields below are how the nested
// and the outer code agree. Nothing a file does may close the window: every
// error of an operation ends in a message in status panel 0 or, inside the
// playback block handler, in a message box.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlAdapters.h"
#include "Engine.h"
#include "FilterControl.h"
#include "TMWaveOut.h"
#include "TSeekBar.h"
#include "UserServices.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class OpenChannelServer;
class TBlendBMP;
class TFileDialog;
class TMyVSlide;
class TPictureTray;
class TStatusBar;

class TFZimba : public QMainWindow {
  // Every text the window shows goes through Qt's translation, under this
  // class's name; see Translations.h.
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 private:
  // The opened source and every operation on it. First, since the readers'
  // names below refer into it.
  Engine engine_;

 public:
  ~TFZimba() override;

  // ---- Components, each also known by its name as object name ----
  TSeekBar* ProgressBar1;
  // "m:ss / m:ss": where playback is and how long the source lasts.
  QLabel* TimeReadout;
  QToolButton* BitRewind;
  QToolButton* BitStop;
  QToolButton* Play2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  TMyVSlide* TrackBar1;
  TMyVSlide* TrackBar2;
  TMyVSlide* TrackBar3;
  QFrame* Bevel1;
  QFrame* Bevel3;
  QFrame* Bevel2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label11;
  QLabel* Label8;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* L1;
  QLabel* L2;
  QLabel* L3;
  TBlendBMP* BlendBMP1;
  QLabel* Label9;
  TBlendBMP* BlendBMP2;
  QLabel* Label10;
  QFrame* Panel1;
  QLabel* Memo1;
  TStatusBar* StatusBar1;
  QMenuBar* MainMenu1;
  TPictureTray* PictureTray1;
  QTimer* Timer1;
  // The receiving end of the open requests a second start sends.
  OpenChannelServer* Open;
  TFileDialog* OpenDialog1;
  TFileDialog* SaveDialog1;

  // The command list and the menu.
  QAction* Stop;
  QAction* Rewind;
  QAction* Play;
  QAction* AutoLevel;
  QAction* Execute;
  QMenu* File1;
  QAction* Open1;
  QAction* N1;
  QAction* Quit1;
  QMenu* Help1;
  QAction* AutoLevel1;
  QAction* Execute2;
  // Convert to a loudness goal, asked for first; and whether Convert and
  // Auto Level measure the output's loudness (on at first).
  QAction* ConvertToLoudness1;
  QAction* MeasureLoudness1;
  QAction* N3;
  QAction* Stereo2;
  QAction* mono1;
  QMenu* N2;
  QAction* Play1;
  QAction* N6;
  QAction* Rewind1;
  QAction* N8;
  QAction* N9;
  // The Tesvia switch as a menu command (F7), for the keyboard.
  QAction* TesviaSwitch1;
  QMenu* Setting1;
  QAction* MouseRightButton1;
  // Fair A/B: with the filter off, playback is brought to the filtered
  // sound's loudness.
  QAction* FairComparison1;
  QAction* ViewSpectro1;
  // The sound outputs to play on, listed when the menu opens; the choice is
  // the setting "OutputDevice" (empty for the default output).
  QMenu* OutputDevice1;
  QMenu* Help2;
  QAction* ZimbaSoundforWave1;
  QAction* N12;
  QAction* N10;
  QAction* N11;
  QAction* ZimbaSoundforWave2;

  // The two readers, which the engine owns and reads through, and the
  // playback device.
  TMWaveFile& MWaveFile1 = engine_.Readers().MWaveFile1;
  TMacmMP3In& MacmMP3In1 = engine_.Readers().MacmMP3In1;
  TMWaveOut MWaveOut1;

  // ---- State ----
  const bool& IsMp3Source = engine_.Readers().IsMp3Source;  // the source is read through MacmMP3In1
  bool AwaitingEnd = false;                                 // StopAndWait waits for the playback's end
  bool FadeInPending = false;                               // the next playback block fades in
  bool StopRequested = false;                               // playback, conversion and scan stop on it
  bool FadeOutPending = false;                              // the first block read while stopping fades out
  bool TaskRunning = false;                                 // a conversion or a level scan runs
  // Tesvia Filter Mode 1: each playback and conversion fades the filter in.
  // Taken from the mode menu at each start and handed to the filter.
  bool SoftStart = false;
  FilterControl Control;

  // ---- Operations the commands share ----
  // The reader's position; negative when no source is open.
  int ReaderPosition();
  int ReaderChannels();
  bool ReaderAtEnd();
  // A reader that cannot go back says why in status panel 0.
  void RewindReader();
  // 0 to 100; 0 while a stop is requested.
  int ProgressPercent();
  void SetMessageText(const QString& text);
  void SetStateText(const QString& text);
  // Stops playback, waits until the device has played what it holds, and
  // lets pending events run.
  void StopAndWait();
  void ApplyFilterMode();
  void OnOverFlow();

  // Opening a source.
  bool LoadSourceFile(const QString& path);
  bool OpenWithDialog();
  void ShowFileInfo();

  // Playback.
  void PlayStart();
  // Goes to `frame` of the source, as a rewind goes to the start: playback
  // that runs stops (its queued blocks play out), the reader moves, and it
  // starts again there with a fresh filter and a fade-in.
  void SeekTo(std::int64_t frame);
  // The position on the bar and in the time readout.
  void ShowPosition();
  void MWaveOut1NewData(TMWaveS& Sender, std::int32_t Siz, TMWaveHDR& Dhdr, bool& uf);
  void MWaveOut1DataEnd(TMWaveOut& Sender);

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
  void SetUserServices(UserServices* services);
  UserServices& Services() { return *services_; }
  // The folder of the program file, ending in a separator; help files are
  // looked up in it.
  QString ProgramFolder() const { return programFolder_; }
  void SetProgramFolder(const QString& folder);
  // The help file installed at creation; empty when there is none.
  QString HelpFile() const { return helpFile_; }
  // Shows the about box; set by the about box when it is created.
  std::function<void()> ShowAboutBox;

 protected:
  // Builds the components with their design settings. Subclasses adjust
  // them in their own constructor and then call FormCreate.
  explicit TFZimba(QWidget* parent = nullptr);

  // The widget the components sit on: the client area above the status bar.
  QWidget* Client() const { return client_; }
  // Where a slider column's parts go: its frame, its slider, and the
  // labels placed relative to them.
  struct ColumnLayout {
    int BevelX;
    int BevelHeight;
    int SliderX;
    int SliderHeight;
    int BottomMarkY;
    int ReadoutY;
  };
  // Column 0 is the level, 1 the amount, 2 the balance.
  void PlaceColumn(int index, const ColumnLayout& layout);
  // What a screen reader calls the controls a keyboard reaches.
  struct AccessibleNames {
    QString Position, Level, Amount, Balance, Switch;
  };
  void SetAccessibleNames(const AccessibleNames& names);
  // Places a component at (x, y) with the given size in the client area.
  static void Place(QWidget* widget, int x, int y, int width, int height);
  // Gives a component its hint, as tool tip and as status tip.
  static void SetHint(QWidget* widget, const QString& hint);
  static void SetHint(QAction* item, const QString& hint);
  // Fixes the client area (status bar included) to this size.
  void SetClientSize(int width, int height);

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A request that came through the open channel: handed to
  // OpenExecuteMacro as its lines, or refused with a beep while a
  // conversion or a scan runs.
  void OpenRequested(const QString& macro);
  void OpenCommandLineFile();
  // Opens `file` on a thread of its own while events go on here, so that a
  // long opening leaves the window responsive and Stop (F11) ends it. Only
  // Stop is enabled meanwhile, and nothing else asks the engine.
  Engine::OpenResult OpenAside(const std::string& file, const QString& path);
  // True, with the refusal shown, when Open or CanOpen refused `path`
  // without trying it; false for Ready and for a file that failed to open,
  // which the caller reports.
  bool RefusedToOpen(const QString& path, const Engine::OpenResult& result);
  void CreateComponents();
  void CreateMenu();
  void CreateActions();
  void ConnectHandlers();
  // Message boxes of an operation (playback, conversion, scan, opening): a
  // damaged file that fails at every block shows one box, not one a block.
  void ShowOperationMessage(const QString& caption, const QString& text);
  void BeginOperation();
  // The output channel choice of the Convert menu: 2 or 1.
  int ChosenChannels() const;
  // A progress bar over status panel 0 for a long operation.
  std::unique_ptr<QProgressBar> CreateStatusProgress(bool smooth);
  // Starts a conversion or a scan: until it ends, nothing may replace the
  // source, and only Stop of the transport commands is enabled.
  void BeginTask();
  // Opens the device for the prepared playback; false when it could not.
  bool EnableDevice();
  // The fair comparison: meters of the sound before the filter and after
  // it, while the filter is on; with it off, the gain between them.
  void PrepareFairComparison(int channels);
  void CompareFairly(std::int16_t* samples, int frames, int channels);
  // Lists the outputs in OutputDevice1, the chosen one checked.
  void ListOutputs();
  // Points the device at the chosen output; one that is gone gives the
  // default output and a message.
  void ChooseOutput();
  // Runs an engine operation with the window marked busy (Play hidden),
  // events let through between blocks and Stop heeded.
  TaskResult RunBusy(const std::function<TaskResult(ConvertHooks& hooks)>& operation);
  // Convert, and with a goal Convert to Loudness: the same dialogs and the
  // same end; the goal decides the level.
  void RunConvert(const std::optional<Engine::LoudnessGoal>& goal);
  // The engine's conversion into `target`, with the window's progress;
  // `report` gets what was measured.
  TaskResult ConvertTo(const QString& target, int channels, const std::optional<Engine::LoudnessGoal>& goal,
                       QString& report);
  static QString LoudnessText(const Loudness& loudness);
  static QString GoalText(const Engine::GoalReached& reached);
  static double ReadSettingNumber(const QString& name, double fallback);
  TaskResult ScanInputLevel();
  // Ends a conversion or a scan: commands back, the reader rewound, and a
  // failure shown in status panel 0.
  void EndTask(const TaskResult& result);
  // The status text for a failed operation: the system's own words when
  // it gave any, else the whole message.
  static QString FailureText(const TaskResult& result);
  // Opens the web page named by a setting.
  void OpenAddress(const QString& setting);

  QWidget* client_ = nullptr;
  UserServices ownServices_;
  UserServices* services_ = &ownServices_;
  QString programFolder_;
  QString helpFile_;
  LabelText levelReadout_{nullptr};
  LabelText amountReadout_{nullptr};
  LabelText balanceReadout_{nullptr};
  QActionGroup* channelGroup_ = nullptr;
  // Clip marks stand for the settings they were made with.
  struct ClipSettings {
    int Level, Amount, Balance;
    bool FilterOff, Mode1;
    bool operator==(const ClipSettings&) const = default;
  };
  ClipSettings CurrentClipSettings() const;
  void MarkClip();
  // Seek steps, five seconds each, from the bar's keys.
  void StepSeek(int steps, bool toStart);
  bool operationMessageShown_ = false;
  ClipSettings clipSettings_{};
  int clippedBlocks_ = 0;
  QString autoLevelReport_;
  std::unique_ptr<LoudnessMeter> fairInput_;
  std::unique_ptr<LoudnessMeter> fairOutput_;
  double fairGainDb_ = 0;
  bool fairGainKnown_ = false;
  bool opening_ = false;  // OpenAside runs
  std::atomic<bool> openStop_{false};
  std::vector<std::pair<std::string, std::string>> reportsWhileOpening_;
  bool deviceAskedForData_ = false;
};
