// The main window's widgets and their layout: every component under its
// given name (also its object name), the command list, the menus built from
// one table, and the helpers that place and caption them. No behaviour: the
// window's parts connect to these and decide what they show.
//
// The plain layout and the English captions are the base window's; the
// skinned window moves and re-captions the same components.
#pragma once

#include <QCoreApplication>
#include <QString>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TBlendBMP;
class TFileDialog;
class TMyVSlide;
class TPictureTray;
class TSeekBar;
class TSpectrumView;
class TStatusBar;
struct WindowModel;
class TaskResult;

class WindowView {
  // The texts are the window's, under its name; see Translations.h.
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 public:
  // Creates every component on `window`, which owns them.
  explicit WindowView(QMainWindow& window);
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // ---- Components ----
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
  // The spectrum of what is heard, over Memo1 while it shows.
  TSpectrumView* Spectrum1;
  TStatusBar* StatusBar1;
  QMenuBar* MainMenu1;
  TPictureTray* PictureTray1;
  QTimer* Timer1;
  TFileDialog* OpenDialog1;
  TFileDialog* SaveDialog1;

  // ---- The command list and the menu ----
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
  // The information panel shows the spectrum of what is heard (F6).
  QAction* ViewSpectro1;
  // The sound outputs to play on, listed when the menu opens.
  QMenu* OutputDevice1;
  QMenu* Help2;
  QAction* ZimbaSoundforWave1;
  QAction* N12;
  QAction* N10;
  QAction* N11;
  QAction* ZimbaSoundforWave2;

  // Enables the commands that may run now (with `playing` telling whether
  // playback runs) and checks the switch's menu item as the filter is.
  void UpdateCommands(WindowModel& model, bool playing);

  // The skinned window's Tesvia Filter Mode 1 item; null in the base window.
  QAction* FilterModeOne() const;
  // The output channel choice of the Convert menu: 2 or 1.
  int ChosenChannels() const;

  // ---- Status panels and the overflow lamp ----
  void SetMessageText(const QString& text);
  // A message about the file at `path`: status panel 0 shows the file's
  // name and `rest` whole, the path in its hint. Without a path, `rest`
  // alone.
  void SetFileMessage(const QString& path, const QString& rest);
  // A failed operation, as a message about the file it is about; returns
  // the message with the file's name rather than its path.
  QString ShowFailure(const TaskResult& result);
  void SetStateText(const QString& text);
  // Fully lit; the window's timer dims it again.
  void LightOverflowLamp();

  // ---- Layout ----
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
    QString Position, Level, Amount, Balance, Switch, Spectrum;
  };
  void SetAccessibleNames(const AccessibleNames& names);
  // Places a component at (x, y) with the given size in the client area.
  static void Place(QWidget* widget, int x, int y, int width, int height);
  // Gives a component its hint, as tool tip and as status tip.
  static void SetHint(QWidget* widget, const QString& hint);
  static void SetHint(QAction* item, const QString& hint);
  // Fixes the client area (status bar included) to this size.
  void SetClientSize(int width, int height);
  // The status bar's height for the lines its message takes.
  int StatusHeight() const;

 private:
  void CreateActions();
  void CreateComponents();
  void CreatePositionBar();
  void CreateSliderColumns();
  void CreateLamps();
  void CreateButtons();
  void CreateInformationPanel();
  void CreateStatusBar();
  void CreateKnobPicture();
  void CreateTimerAndDialogs();
  void PlaceBaseLayout();
  void CreateMenu();

  QMainWindow& window_;
  QWidget* client_ = nullptr;
  QActionGroup* channelGroup_ = nullptr;
};
