/*
 * Joins the window's widgets to the parts that do the work: signals and callbacks from the view
 * end in short handlers that pass on to playback, file opening, the conversion tasks or the shared
 * model. The constructor does the wiring but restores no settings; that is FormCreate's job, left
 * to be called once a derived window has added its own items. From then on a timer moves the
 * lamps, the position and the slider detents, and the event loop refreshes the commands before it
 * waits. Closing stops playback and saves the menu states that FormCreate loads.
 */
#include "uMZimba.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "MyHSlide.h"
#include "OpenChannelServer.h"
#include "PictureTray.h"
#include "ProcessFlags.h"
#include "SettingConversionError.h"
#include "Settings.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "rvfConst.h"

TFZimba::TFZimba(QWidget* parent) : QMainWindow(parent) {
  // Kept with a trailing slash, here and in SetProgramFolder, because file names are appended to
  // it directly.
  programFolder_ = QCoreApplication::applicationDirPath() + u'/';
  Open = opening_.Listen(*this);
  ConnectHandlers();
  WindowView& v = view_;
  v.SetAccessibleNames({tr("Position"), tr("Input level"), tr("Tesvia amount"), tr("Bass and treble balance"),
                        tr("Tesvia filter"), tr("ViewSpectro")});
  // Tab goes along the window: the bar, the three sliders, the switch, then
  // the buttons.
  QWidget* const order[] = {v.ProgressBar1, v.TrackBar1, v.TrackBar2, v.TrackBar3, v.BlendBMP2,
                            v.BitRewind,    v.BitStop,   v.Play2,     v.BitBtn2,   v.BitBtn1};
  // Each call links one widget to the one before it, so the chain holds only if the pairs are set
  // from first to last.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  v.SetClientSize(496, 328);
  StartMediaPlayer();
}

TFZimba::~TFZimba() = default;

// Hands the desktop's media controls a set of callbacks into this window. They are stored and run
// later; capturing v by reference is still valid then, because v stands for the member view_ and
// not for a local object.
void TFZimba::StartMediaPlayer() {
  WindowView& v = view_;
  MprisPlayer::Commands commands;
  // Through the commands, which are disabled while they cannot run (brought
  // up to date first, as the menus are before they show). A pause is a
  // Stop, after which Play goes on where the sound stopped; a stop goes back
  // to the start, as Rewind does.
  const auto run = [this](QAction* command) {
    ActionList1Update();
    command->trigger();
  };
  commands.Play = [run, &v] { run(v.Play); };
  commands.Pause = [run, &v] { run(v.Stop); };
  commands.Stop = [run, &v] { run(v.Rewind); };
  // showNormal brings back a minimized window; the other two calls put it on top and ask for the
  // focus.
  commands.Raise = [this] {
    showNormal();
    raise();
    activateWindow();
  };
  // Goes through closeEvent, so quitting from outside saves the menu states as well.
  commands.Quit = [this] { close(); };
  // Multiplying before dividing keeps the part below a second: 2,500,000 microseconds become frame
  // 110,250, where dividing first would give 88,200.
  commands.SetPosition = [this](std::int64_t microseconds) { playback_.SeekTo(microseconds * 44100 / 1'000'000); };
  commands.Open = [this](const QString& path) { opening_.LoadSourceFile(path); };
  commands.Now = [this] { return MediaState(); };
  mediaPlayer_ = std::make_unique<MprisPlayer>(QStringLiteral("ruvowf"), QString::fromUtf8(ProductName),
                                               QStringLiteral("ruvowf"), std::move(commands));
}

MprisPlayer::State TFZimba::MediaState() {
  Engine& source = model_.Source;
  MprisPlayer::State state;
  // Without a source the path, length and position keep their defaults.
  if (!source.HasSource()) {
    state.Status = QStringLiteral("Stopped");
    return state;
  }
  state.Path = QFile::decodeName(QByteArray::fromStdString(source.Path()));
  state.LengthMicroseconds = source.LengthFrames() * 1'000'000 / 44100;
  state.PositionMicroseconds = playback_.ShownFrame() * 1'000'000 / 44100;
  // A sound that is not playing counts as paused anywhere past the start. Frame 22,050 gives
  // 500,000 microseconds and so Paused; frame 0 gives Stopped, which is also what a Rewind to the
  // start leads to.
  state.Status = playback_.Playing()              ? QStringLiteral("Playing")
                 : state.PositionMicroseconds > 0 ? QStringLiteral("Paused")
                                                  : QStringLiteral("Stopped");
  return state;
}

void TFZimba::ConnectHandlers() {
  WindowView& v = view_;
  connect(v.Stop, &QAction::triggered, this, [this] { StopExecute(); });
  connect(v.Rewind, &QAction::triggered, this, [this] { RewindExecute(); });
  connect(v.Play, &QAction::triggered, this, [this] { PlayExecute(); });
  connect(v.AutoLevel, &QAction::triggered, this, [this] { AutoLevelExecute(); });
  connect(v.Execute, &QAction::triggered, this, [this] { ExecuteExecute(); });
  connect(v.Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(v.Quit1, &QAction::triggered, this, [this] { Quit1Click(); });
  // Both channel items share one handler, so each connection carries its own item to tell it which
  // was chosen.
  for (QAction* item : {v.Stereo2, v.mono1}) {
    connect(item, &QAction::triggered, this, [this, item] { Stereo2Click(item); });
  }
  connect(v.N9, &QAction::triggered, this, [this] { N9Click(); });
  connect(v.ConvertToLoudness1, &QAction::triggered, this, [this] { ConvertToLoudness1Click(); });
  connect(v.TesviaSwitch1, &QAction::triggered, this, [this] { BlendBMP2Click(); });
  // The menu is brought up to date just before it shows, not when its items are chosen.
  connect(v.Setting1, &QMenu::aboutToShow, this, [this] { Setting1Click(); });
  connect(v.OutputDevice1, &QMenu::aboutToShow, this, [this] { playback_.ListOutputs(); });
  connect(v.MouseRightButton1, &QAction::triggered, this, [this] { MouseRightButton1Click(); });
  // toggled, unlike triggered, also fires when code changes the check, so the panel follows the
  // item however it is set.
  connect(v.ViewSpectro1, &QAction::toggled, this, [this](bool checked) { playback_.ShowSpectrum(checked); });
  connect(v.ZimbaSoundforWave1, &QAction::triggered, this, [this] { ZimbaSoundforWave1Click(); });
  connect(v.N10, &QAction::triggered, this, [this] { N10Click(); });
  connect(v.ZimbaSoundforWave2, &QAction::triggered, this, [this] { ZimbaSoundforWave2Click(); });
  v.BlendBMP2->OnClick = [this](QObject*) { BlendBMP2Click(); };
  // The picture asks for the state each time instead of keeping a copy. Control stores the
  // opposite sense, hence the negation.
  v.BlendBMP2->SwitchedOn = [this] { return !Control.FilterOff; };
  // What a screen reader says of each control: its name, and the value as
  // the readout under it shows it.
  const std::pair<TMyVSlide*, QLabel*> readouts[] = {{v.TrackBar1, v.L1}, {v.TrackBar2, v.L2}, {v.TrackBar3, v.L3}};
  for (const auto& [slider, readout] : readouts) {
    slider->AccessibleValue = [readout] {
      const QString text = readout->text().trimmed();
      // The text is read when the screen reader asks, so it is current. A readout that is blank,
      // or holds only spaces, is spoken as 0%.
      return text.isEmpty() ? QStringLiteral("0%") : text;
    };
  }
  // A QLabel has no click signal, so eventFilter below watches for the mouse release instead.
  v.Label10->installEventFilter(this);

  v.ProgressBar1->OnPreview = [this](double fraction) { playback_.PreviewSeek(fraction); };
  v.ProgressBar1->OnSeek = [this](double fraction) {
    // A seek is dropped while a task is busy or nothing is open. Otherwise the fraction is scaled
    // by the length and truncated: 0.25 of 441,000 frames is frame 110,250.
    if (model_.Busy() || !model_.Source.HasSource()) return;
    SeekTo(static_cast<std::int64_t>(fraction * double(model_.Source.LengthFrames())));
  };
  v.ProgressBar1->OnStep = [this](int steps, bool toStart) { playback_.StepSeek(steps, toStart); };
  connect(v.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  v.StatusBar1->OnResize = [this] { StatusBar1Resize(); };
  // aboutToBlock comes each time the event loop has run out of work, so the commands match the
  // state after any event without each handler having to update them. It runs often and must stay
  // cheap.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ActionList1Update(); });
  }
  model_.Source.SetStageReporter(
      [this](const std::string& caption, const std::string& text) { opening_.Report(caption, text); });
}

void TFZimba::SetProgramFolder(const QString& folder) {
  programFolder_ = folder.endsWith(u'/') ? folder : folder + u'/';
}

// ---- Creation and closing ----

void TFZimba::FormCreate() {
  // Runs after a derived window has created its items, since the widgets and mode items are looked
  // up by object name. findChild gives null for a name that does not exist.
  WindowView& v = view_;
  ReadSettingOrDefault(QStringLiteral("HELPFILE"), QString::fromUtf8(DefaultHelpFile));
  ReadSettingOrDefault(QStringLiteral("HELPWEB"), QString::fromUtf8(DefaultHelpWeb));
  ReadSettingOrDefault(QStringLiteral("InfAdr"), QString::fromUtf8(DefaultInfoAddress));
  // Said once, now, while the user can still do something about it; at the
  // end there is nobody to tell.
  if (const QString problem = SettingsSaveProblem(); !problem.isEmpty()) {
    Services().ShowMessage(this, QString(), tr("The settings can not be saved.\n") + problem);
  }
  const QString helpName = ReadSetting(QStringLiteral("HELPFILE"));
  const QFileInfo help(ProgramFolder() + helpName);
  // helpFile_ is set only for a named, existing file. An empty name would leave just the folder,
  // so it is ruled out first; in the other cases helpFile_ keeps its earlier value.
  if (!helpName.isEmpty() && help.exists() && !help.isDir()) helpFile_ = ProgramFolder() + helpName;
  v.OpenDialog1->FileName = ReadSetting(QStringLiteral("LoadFile"));
  setAcceptDrops(true);
  levelReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L1")));
  amountReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L2")));
  balanceReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L3")));
  // Control gets the addresses of the three readout members, so they are filled before this call
  // and must not move afterwards.
  Control.Bind({findChild<TMyVSlide*>(QStringLiteral("TrackBar1")), findChild<TMyVSlide*>(QStringLiteral("TrackBar2")),
                findChild<TMyVSlide*>(QStringLiteral("TrackBar3")), &levelReadout_, &amountReadout_, &balanceReadout_});
  // FormCloseQuery saves the same five items; an item added to one list must be added to the other
  // to be remembered.
  for (QAction* item : {v.Stereo2, v.mono1, v.ViewSpectro1, v.MeasureLoudness1, v.FairComparison1}) {
    LoadMenuChecked(*item);
  }
  // A stored mode that is not a number is reported like any error during
  // creation: the window still opens, with the creation steps after it
  // skipped.
  if (auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"))) {
    try {
      // Only mode 1 is stored. A missing value counts as 1 and any number but 0 selects mode 1; 0
      // selects mode 2, or just unchecks mode 1 if there is no second item.
      if (ReadIntSetting(QStringLiteral("@Tesviamode11"), 1) != 0) {
        mode1->setChecked(true);
      } else if (auto* mode2 = findChild<QAction*>(QStringLiteral("TesviaMode21"))) {
        mode2->setChecked(true);
      } else {
        mode1->setChecked(false);
      }
    } catch (const SettingConversionError& error) {
      Services().ShowMessage(this, QString(), QString::fromStdString(error.what()));
      return;
    }
  }
}

void TFZimba::FormCloseQuery() {
  WindowView& v = view_;
  // Playback is closed before the states are saved, and so before the window goes away.
  playback_.Close();
  for (QAction* item : {v.Stereo2, v.mono1, v.ViewSpectro1, v.MeasureLoudness1, v.FairComparison1}) {
    SaveMenuChecked(*item);
  }
  if (auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"))) SaveMenuChecked(*mode1);
}

// The event is accepted in every case: closing can not be refused here, and the states are saved
// each time the window is closed.
void TFZimba::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TFZimba::Quit1Click() { close(); }

bool TFZimba::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // The window's own hint shows wherever the pointer rests on it; it must
    // not hide a message.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    view_.StatusBar1->ShowTip(tip, tip == statusTip());
    // Returning true ends the handling here, so QMainWindow does not also show the tip in its own
    // way.
    return true;
  }
  return QMainWindow::event(event);
}

// Acts on the release, and only inside the label, so a press can be called off by dragging away
// before letting go. The event's position and rect() are both in the label's own coordinates.
bool TFZimba::eventFilter(QObject* watched, QEvent* event) {
  // The switch's caption is part of the switch.
  QLabel* caption = view_.Label10;
  if (watched == caption && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      caption->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    BlendBMP2Click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- The idle update, the timer and the status bar ----

void TFZimba::ActionList1Update() { view_.UpdateCommands(model_, playback_.Playing()); }

namespace {

// Divisions truncate toward zero, as C++ division does.
int TesviaDetent(int position, int max) { return max * ((max / 8 + position) / (max / 4)) / 4; }
// Snaps to the nearest mark, the marks lying max / 2 apart from min upwards; adding max / 4 does
// the rounding. With min -100 and max 100, position 30 gives 155 / 50 = 3, so 150 - 100 = 50,
// while 20 gives 145 / 50 = 2 and so 0. max must be at least 2, or the divisor is 0.
int BalanceDetent(int position, int min, int max) { return max * ((max / 4 + position - min) / (max / 2)) / 2 + min; }

}  // namespace

void TFZimba::Timer1Timer() {
  WindowView& v = view_;
  // Dims the overflow lamp by 4 a tick, so from 100 it is dark after 25 ticks unless it is lit
  // again meanwhile.
  if (v.BlendBMP1->BlendRatio() > 0) v.BlendBMP1->SetBlendRatio(v.BlendBMP1->BlendRatio() - 4);
  playback_.ForgetStaleClipMarks();
  // The reader moves a block at a time; what is heard moves on smoothly.
  if (playback_.Playing()) playback_.ShowPosition();
  opening_.RefreshOverview();
  playback_.TickSpectrum();
  playback_.ShowSpectrumOrInformation();
  mediaPlayer_->Update();
  // The switch picture fades to its new state in steps of 50, clamped to 0 and 100: a full change
  // takes two ticks.
  const int filterLamp = v.BlendBMP2->BlendRatio();
  if (Control.FilterOff && filterLamp > 0) v.BlendBMP2->SetBlendRatio(std::max(filterLamp - 50, 0));
  if (!Control.FilterOff && filterLamp < 100) v.BlendBMP2->SetBlendRatio(std::min(filterLamp + 50, 100));
  if (!StartupDone) {
    // Set before the file is opened, so that a tick arriving while the opening still runs can not
    // start it a second time. Waiting for the first tick means the event loop is already running.
    StartupDone = true;
    opening_.OpenCommandLineFile();
  }
  // Snapping waits until the slider is let go; otherwise it would be pulled from under the
  // pointer. With max 100 the marks are 25 apart: 37 gives 49 / 25 = 1 and so 25, 38 gives 50 / 25
  // = 2 and so 50. max must be at least 4.
  if (!v.TrackBar2->Dragging()) {
    const int target = TesviaDetent(v.TrackBar2->Position(), v.TrackBar2->Max());
    if (target != v.TrackBar2->Position()) v.TrackBar2->SetPosition(target);
  }
  if (!v.TrackBar3->Dragging()) {
    const int target = BalanceDetent(v.TrackBar3->Position(), v.TrackBar3->Min(), v.TrackBar3->Max());
    if (target != v.TrackBar3->Position()) v.TrackBar3->SetPosition(target);
  }
}

// The first panel takes the window's width, frame included, less 50 pixels.
void TFZimba::StatusBar1Resize() { view_.StatusBar1->SetPanelWidth(0, frameGeometry().width() - 50); }

// ---- Shared operations ----

int TFZimba::ReaderPosition() {
  // Narrowed to int without wrapping round: a position beyond INT32_MAX, about 13.5 hours at 44100
  // frames a second, stays at that limit. Negative values all become -1, which PlayExecute takes
  // as nothing open.
  return static_cast<int>(std::clamp<std::int64_t>(model_.Source.Position(), -1, INT32_MAX));
}

int TFZimba::ReaderChannels() { return model_.Source.Channels(); }

bool TFZimba::ReaderAtEnd() { return model_.Source.AtEnd(); }

void TFZimba::RewindReader() { playback_.RewindReader(); }

int TFZimba::ProgressPercent() { return playback_.ProgressPercent(); }

void TFZimba::SetMessageText(const QString& text) { view_.SetMessageText(text); }

void TFZimba::SetStateText(const QString& text) { view_.SetStateText(text); }

void TFZimba::StopAndWait() { playback_.StopAndWait(); }

// In a window without the mode items the argument is null.
void TFZimba::ApplyFilterMode() { model_.ApplyFilterMode(view_.FilterModeOne()); }

void TFZimba::OnOverFlow() { view_.LightOverflowLamp(); }

// ---- Opening, playback and the tasks ----

bool TFZimba::LoadSourceFile(const QString& path) { return opening_.LoadSourceFile(path); }

bool TFZimba::OpenWithDialog() { return opening_.OpenWithDialog(); }

void TFZimba::ShowFileInfo() { opening_.ShowFileInfo(); }

void TFZimba::Open1Click() { OpenWithDialog(); }

void TFZimba::PlayStart() { playback_.PlayStart(); }

void TFZimba::SeekTo(std::int64_t frame) { playback_.SeekTo(frame); }

void TFZimba::PlayExecute() {
  StopRequested = false;
  // With nothing open, Play first asks for a file and starts only if one was opened; cancelling
  // the dialog leaves everything stopped.
  if (ReaderPosition() < 0) {
    if (OpenWithDialog()) PlayStart();
    return;
  }
  PlayStart();
}

void TFZimba::StopExecute() { playback_.Stop(); }

void TFZimba::RewindExecute() { playback_.Rewind(); }

// No value means no loudness goal; ConvertToLoudness is the way that asks for one.
void TFZimba::ExecuteExecute() { tasks_.Convert(std::nullopt); }

void TFZimba::ConvertToLoudness1Click() { tasks_.ConvertToLoudness(); }

void TFZimba::AutoLevelExecute() { tasks_.AutoLevel(); }

void TFZimba::OpenExecuteMacro(const QStringList& Msg) { opening_.OpenExecuteMacro(Msg); }

void TFZimba::DropFiles(const QStringList& paths) { opening_.DropFiles(paths); }

void TFZimba::dragEnterEvent(QDragEnterEvent* event) {
  // Any URL is let in here; dropEvent sorts out which of them are local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFZimba::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Web addresses and the like are left out, so the list passed on can be empty.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  // The drop's data lives only as long as the event; the file is opened
  // after it.
  QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}
