#include "uMZimba.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <thread>
#include <utility>

#include "ActionLink.h"
#include "MyHSlide.h"
#include "OpenChannelServer.h"
#include "PictureTray.h"
#include "ProcessFlags.h"
#include "SettingConversionError.h"
#include "Settings.h"
#include "SkinPictures.h"
#include "SoundFileTypes.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "rvfConst.h"

namespace {

// A window message's worth of event processing: everything pending, or the
// next event to arrive when nothing is.
void HandleOneMessage() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

// Keeps events coming while a wait runs: the window's own timer does not
// fire while its handler runs, and the first tick's open waits inside it.
// Its beat bounds each round's wait, so the rounds of a wait with nothing
// to wait for take milliseconds, not the window timer's 50 ms each.
class Heartbeat {
 public:
  Heartbeat() { timer_.start(5); }

 private:
  QTimer timer_;
};

template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QFrame* NewBevel(QWidget* parent, const char* name) {
  auto* bevel = Named(new QFrame(parent), name);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
  auto* button = Named(new QPushButton(caption, parent), name);
  if (glyph != QStyle::SP_CustomBase) button->setIcon(parent->style()->standardIcon(glyph));
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// A square transport button: its glyph above its caption.
QToolButton* NewGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
  auto* button = Named(new QToolButton(parent), name);
  button->setText(caption);
  button->setIcon(parent->style()->standardIcon(glyph));
  button->setIconSize(QSize(20, 20));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(false);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

TMyVSlide* NewSlider(QWidget* parent, const char* name, int min, int max, int position) {
  auto* slider = Named(new TMyVSlide(parent), name);
  slider->SetMax(max);
  slider->SetMin(min);
  slider->SetPosition(position);
  return slider;
}

TBlendBMP* NewLamp(QWidget* parent, const char* name) {
  auto* lamp = Named(new TBlendBMP(parent), name);
  LoadLampPictures(*lamp);
  lamp->SetBlendRatio(0);
  return lamp;
}

QAction* NewItem(QMenu* menu, const char* name, const QString& caption) {
  auto* item = Named(new QAction(caption, menu), name);
  menu->addAction(item);
  return item;
}

QAction* NewSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

// Frames of 44100 Hz as m:ss; minutes go on past the hour.
QString TimeText(std::int64_t frames) {
  const std::int64_t seconds = std::max<std::int64_t>(frames, 0) / 44100;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool IsExistingFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

}  // namespace

TFZimba::TFZimba(QWidget* parent) : QMainWindow(parent) {
  programFolder_ = QCoreApplication::applicationDirPath() + u'/';
  setWindowTitle(tr("Pulsivo for Wave File"));
  SetHint(this, tr("Pulsivo for Wave"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setPixelSize(12);
  setFont(font);
  CreateActions();
  CreateComponents();
  CreateMenu();
  ConnectHandlers();
  SetAccessibleNames(
      {tr("Position"), tr("Input level"), tr("Tesvia amount"), tr("Bass and treble balance"), tr("Tesvia filter")});
  // Tab goes along the window: the bar, the three sliders, the switch, then
  // the buttons.
  QWidget* const order[] = {ProgressBar1, TrackBar1, TrackBar2, TrackBar3, BlendBMP2,
                            BitRewind,    BitStop,   Play2,     BitBtn2,   BitBtn1};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  SetClientSize(496, 328);
}

void TFZimba::SetAccessibleNames(const AccessibleNames& names) {
  ProgressBar1->setAccessibleName(names.Position);
  TrackBar1->setAccessibleName(names.Level);
  TrackBar2->setAccessibleName(names.Amount);
  TrackBar3->setAccessibleName(names.Balance);
  BlendBMP2->setAccessibleName(names.Switch);
}

TFZimba::~TFZimba() {
  // The device calls back into this window; it must stop first.
  MWaveOut1.OnNewData = nullptr;
  MWaveOut1.OnDataEnd = nullptr;
  MWaveOut1.SetEnabled(false);
}

void TFZimba::CreateActions() {
  Stop = Named(new QAction(tr("Stop"), this), "Stop");
  Rewind = Named(new QAction(tr("Rewind"), this), "Rewind");
  Play = Named(new QAction(tr("Play"), this), "Play");
  AutoLevel = Named(new QAction(tr("AutoLevel"), this), "AutoLevel");
  Execute = Named(new QAction(tr("Execute"), this), "Execute");
  // Disabled from the start like the buttons that stand for them; the idle
  // update decides from then on.
  for (QAction* action : {Stop, Rewind, AutoLevel, Execute}) action->setEnabled(false);
}

void TFZimba::CreateComponents() {
  client_ = Named(new QWidget(this), "Client");
  setCentralWidget(client_);
  QWidget* c = client_;

  ProgressBar1 = Named(new TSeekBar(c), "ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  TimeReadout = NewLabel(c, "TimeReadout", QStringLiteral("0:00 / 0:00"));
  TimeReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Bevel1 = NewBevel(c, "Bevel1");
  Bevel3 = NewBevel(c, "Bevel3");
  Bevel2 = NewBevel(c, "Bevel2");
  SetHint(Bevel1, tr("Input Level"));
  SetHint(Bevel3, tr("Tesvia Level"));
  SetHint(Bevel2, tr("High / Low Balance"));

  TrackBar1 = NewSlider(c, "TrackBar1", 0, 100, 50);
  TrackBar2 = NewSlider(c, "TrackBar2", 0, 100, 50);
  TrackBar3 = NewSlider(c, "TrackBar3", -100, 100, 50);
  SetHint(TrackBar1, tr("入力レベルの調整を行います"));
  SetHint(TrackBar2, tr("Tesviaの調整を行います"));
  SetHint(TrackBar3, tr("低音・高音のバランス調整を行います"));
  // The amount and the balance snap to detents; a key steps from one to
  // the next.
  TrackBar2->SetLineStep(25);
  TrackBar3->SetLineStep(50);

  Label1 = NewLabel(c, "Label1", tr("InputLevel"));
  Label2 = NewLabel(c, "Label2", tr("Tesvia"));
  Label11 = NewLabel(c, "Label11", tr("Cut"));
  Label8 = NewLabel(c, "Label8", QStringLiteral("100"));
  Label5 = NewLabel(c, "Label5", QStringLiteral("0"));
  Label6 = NewLabel(c, "Label6", QStringLiteral("100"));
  Label7 = NewLabel(c, "Label7", QStringLiteral("0"));
  Label3 = NewLabel(c, "Label3", tr("Treble"));
  Label4 = NewLabel(c, "Label4", tr("Bass"));
  L1 = NewLabel(c, "L1", QStringLiteral("L1"));
  L2 = NewLabel(c, "L2", QStringLiteral("L1"));
  L3 = NewLabel(c, "L3", QStringLiteral("L0"));

  BlendBMP1 = NewLamp(c, "BlendBMP1");
  SetHint(BlendBMP1, tr("Overflow"));
  Label9 = NewLabel(c, "Label9", tr("Overflow"));
  SetHint(Label9, tr("Overflow"));
  BlendBMP2 = NewLamp(c, "BlendBMP2");
  BlendBMP2->setFocusPolicy(Qt::TabFocus);
  SetHint(BlendBMP2, tr("Tesvia ON/OFF Switch"));
  Label10 = NewLabel(c, "Label10", tr("Tesvia"));
  SetHint(Label10, tr("Tesvia ON/OFF Switch"));
  QFont switchFont = Label10->font();
  switchFont.setBold(true);
  switchFont.setItalic(true);
  Label10->setFont(switchFont);

  BitRewind = NewGlyphButton(c, "BitRewind", tr("Rewind"), QStyle::SP_MediaSkipBackward);
  BitStop = NewGlyphButton(c, "BitStop", tr("Stop"), QStyle::SP_MediaStop);
  Play2 = NewGlyphButton(c, "Play2", tr("Play"), QStyle::SP_MediaPlay);
  BitBtn1 = NewButton(c, "BitBtn1", tr("AutoLevel"), QStyle::SP_CustomBase);
  BitBtn2 = NewButton(c, "BitBtn2", tr("Convert"), QStyle::SP_DialogSaveButton);
  SetHint(BitRewind, tr("Rewind"));
  SetHint(BitStop, tr("Stop"));
  SetHint(Play2, tr("Play"));
  SetHint(BitBtn1, tr("Auto Level"));
  SetHint(BitBtn2, tr("Execute"));
  LinkToAction(BitRewind, Rewind);
  LinkToAction(BitStop, Stop);
  LinkToAction(Play2, Play);
  LinkToAction(BitBtn1, AutoLevel);
  LinkToAction(BitBtn2, Execute);

  Panel1 = Named(new QFrame(c), "Panel1");
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Memo1 = NewLabel(Panel1, "Memo1", tr("Pulsivo for Wave File"));
  Memo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(6, 4, 4, 4);
  panelLayout->addWidget(Memo1);

  StatusBar1 = Named(new TStatusBar(this, {40, 50}), "StatusBar1");
  setStatusBar(StatusBar1);
  StatusBar1->SetPanelText(1, tr("non"));

  PictureTray1 = Named(new TPictureTray(this), "PictureTray1");
  PictureTray1->SetX(12);
  PictureTray1->SetY(5);
  LoadKnobPicture(*PictureTray1);
  PictureTray1->Loaded();
  for (TMyVSlide* slider : {TrackBar1, TrackBar2, TrackBar3}) {
    slider->SetKnobImage(PictureTray1);
    slider->SetKnobWidth(14);
  }

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(50);
  Timer1->start();

  Open = Named(new OpenChannelServer(
                   DdeServiceName, DdeTopicName, [this](const QString& macro) { OpenRequested(macro); }, this),
               "Open");
  Open->Listen();

  OpenDialog1 = Named(new TFileDialog(this), "OpenDialog1");
  //: %1: the name patterns of every kind of sound file the program opens
  OpenDialog1->Filter =
      tr("sound files|%1|*.wav|*.wav|*.MP3|*.MP3|all|*.*").arg(QString::fromStdString(SoundFilePatterns(";")));
  SaveDialog1 = Named(new TFileDialog(this), "SaveDialog1");
  SaveDialog1->DefaultExt = QStringLiteral("wav");
  SaveDialog1->Filter = tr("*.wav|*.wav");

  // The base layout: three slider columns, the lamps and buttons beside
  // them, the information panel below.
  Place(ProgressBar1, 6, 8, 391, 17);
  Place(TimeReadout, 400, 8, 87, 17);
  for (int i = 0; i < 3; ++i) {
    const int x = 8 + 80 * i;
    PlaceColumn(i, {x, 265, x + 17, 209, 256, 276});
  }
  Place(BlendBMP1, 256, 40, 16, 16);
  Place(Label9, 276, 41, 60, 14);
  Place(BlendBMP2, 352, 32, 16, 16);
  Place(Label10, 372, 33, 60, 14);
  Place(BitRewind, 256, 72, 73, 49);
  Place(BitStop, 336, 72, 73, 49);
  Place(Play2, 416, 72, 73, 49);
  Place(BitBtn2, 256, 128, 113, 25);
  Place(BitBtn1, 376, 128, 113, 25);
  Place(Panel1, 256, 160, 233, 137);
}

void TFZimba::CreateMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  File1 = Named(MainMenu1->addMenu(tr("File(&F)")), "File1");
  Open1 = NewItem(File1, "Open1", tr("Open..."));
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  SetHint(Open1, tr("To Open a file"));
  N1 = NewSeparator(File1, "N1");
  Quit1 = NewItem(File1, "Quit1", tr("Quit"));
  Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  SetHint(Quit1, tr("To close the program."));

  Help1 = Named(MainMenu1->addMenu(tr("Convert(&C)")), "Help1");
  AutoLevel1 = NewItem(Help1, "AutoLevel1", AutoLevel->text());
  AutoLevel1->setShortcut(QKeySequence(Qt::Key_F9));
  SetHint(AutoLevel1, tr("To adjust the input level automatically when the checkbox is checked."));
  Execute2 = NewItem(Help1, "Execute2", tr("Convert"));
  Execute2->setShortcut(QKeySequence(Qt::Key_F8));
  SetHint(Execute2, tr("To start writing out the processed data. "));
  ConvertToLoudness1 = NewItem(Help1, "ConvertToLoudness1", tr("Convert to Loudness..."));
  ConvertToLoudness1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
  SetHint(ConvertToLoudness1, tr("Converts to an integrated loudness under a true-peak ceiling"));
  ConvertToLoudness1->setEnabled(false);
  MeasureLoudness1 = NewItem(Help1, "MeasureLoudness1", tr("Measure Loudness"));
  MeasureLoudness1->setCheckable(true);
  MeasureLoudness1->setChecked(true);
  SetHint(MeasureLoudness1, tr("Shows the output's loudness and true peak after Convert and Auto Level"));
  N3 = NewSeparator(Help1, "N3");
  Stereo2 = NewItem(Help1, "Stereo2", tr("Stereo"));
  mono1 = NewItem(Help1, "mono1", tr("Monaural"));
  channelGroup_ = new QActionGroup(this);
  for (QAction* item : {Stereo2, mono1}) {
    item->setCheckable(true);
    channelGroup_->addAction(item);
  }
  Stereo2->setChecked(true);

  N2 = Named(MainMenu1->addMenu(tr("Play(&P)")), "N2");
  Play1 = NewItem(N2, "Play1", Play->text());
  Play1->setShortcut(QKeySequence(Qt::Key_F12));
  SetHint(Play1, tr("To playback a file."));
  N6 = NewItem(N2, "N6", Stop->text());
  N6->setShortcut(QKeySequence(Qt::Key_F11));
  SetHint(N6, tr("To stop file playback."));
  Rewind1 = NewItem(N2, "Rewind1", Rewind->text());
  N8 = NewSeparator(N2, "N8");
  N9 = NewItem(N2, "N9", tr("Reset Setting"));
  N9->setShortcut(QKeySequence(Qt::Key_Delete));
  SetHint(N9, tr("To reset the setting buttons and knobs into an initial-setting."));
  TesviaSwitch1 = NewItem(N2, "TesviaSwitch1", tr("Tesvia ON/OFF"));
  TesviaSwitch1->setCheckable(true);
  TesviaSwitch1->setChecked(true);
  TesviaSwitch1->setShortcut(QKeySequence(Qt::Key_F7));
  SetHint(TesviaSwitch1, tr("Tesvia ON/OFF Switch"));
  LinkToAction(AutoLevel1, AutoLevel);
  LinkToAction(Execute2, Execute);
  LinkToAction(Play1, Play);
  LinkToAction(N6, Stop);
  LinkToAction(Rewind1, Rewind);

  Setting1 = Named(MainMenu1->addMenu(tr("&Setting")), "Setting1");
  MouseRightButton1 = NewItem(Setting1, "MouseRightButton1", tr("&MouseRightButton"));
  MouseRightButton1->setCheckable(true);
  FairComparison1 = NewItem(Setting1, "FairComparison1", tr("Fair Comparison"));
  FairComparison1->setCheckable(true);
  SetHint(FairComparison1, tr("Plays the sound without the filter as loud as with it, so switching compares tone"));
  ViewSpectro1 = NewItem(Setting1, "ViewSpectro1", tr("ViewSpectro"));
  ViewSpectro1->setCheckable(true);
  ViewSpectro1->setChecked(true);
  ViewSpectro1->setVisible(false);
  OutputDevice1 = Named(Setting1->addMenu(tr("Output")), "OutputDevice1");

  Help2 = Named(MainMenu1->addMenu(tr("Help(&H)")), "Help2");
  ZimbaSoundforWave1 = NewItem(Help2, "ZimbaSoundforWave1", tr("Pulsivo for Wave Help"));
  N12 = NewSeparator(Help2, "N12");
  N10 = NewItem(Help2, "N10", tr("Latest Information"));
  SetHint(N10, tr("To open the plug-in and the application homepage."));
  N11 = NewSeparator(Help2, "N11");
  ZimbaSoundforWave2 = NewItem(Help2, "ZimbaSoundforWave2", tr("About Zimba Sound"));
}

void TFZimba::ConnectHandlers() {
  connect(Stop, &QAction::triggered, this, [this] { StopExecute(); });
  connect(Rewind, &QAction::triggered, this, [this] { RewindExecute(); });
  connect(Play, &QAction::triggered, this, [this] { PlayExecute(); });
  connect(AutoLevel, &QAction::triggered, this, [this] { AutoLevelExecute(); });
  connect(Execute, &QAction::triggered, this, [this] { ExecuteExecute(); });
  connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(Quit1, &QAction::triggered, this, [this] { Quit1Click(); });
  for (QAction* item : {Stereo2, mono1}) {
    connect(item, &QAction::triggered, this, [this, item] { Stereo2Click(item); });
  }
  connect(N9, &QAction::triggered, this, [this] { N9Click(); });
  connect(ConvertToLoudness1, &QAction::triggered, this, [this] { ConvertToLoudness1Click(); });
  connect(TesviaSwitch1, &QAction::triggered, this, [this] { BlendBMP2Click(); });
  connect(Setting1, &QMenu::aboutToShow, this, [this] { Setting1Click(); });
  connect(OutputDevice1, &QMenu::aboutToShow, this, [this] { ListOutputs(); });
  connect(MouseRightButton1, &QAction::triggered, this, [this] { MouseRightButton1Click(); });
  connect(ZimbaSoundforWave1, &QAction::triggered, this, [this] { ZimbaSoundforWave1Click(); });
  connect(N10, &QAction::triggered, this, [this] { N10Click(); });
  connect(ZimbaSoundforWave2, &QAction::triggered, this, [this] { ZimbaSoundforWave2Click(); });
  BlendBMP2->OnClick = [this](QObject*) { BlendBMP2Click(); };
  BlendBMP2->SwitchedOn = [this] { return !Control.FilterOff; };
  // What a screen reader says of each control: its name, and the value as
  // the readout under it shows it.
  const std::pair<TMyVSlide*, QLabel*> readouts[] = {{TrackBar1, L1}, {TrackBar2, L2}, {TrackBar3, L3}};
  for (const auto& [slider, readout] : readouts) {
    slider->AccessibleValue = [readout] {
      const QString text = readout->text().trimmed();
      return text.isEmpty() ? QStringLiteral("0%") : text;
    };
  }
  Label10->installEventFilter(this);

  ProgressBar1->OnPreview = [this](double fraction) {
    if (TaskRunning || opening_ || !engine_.HasSource()) return;
    const std::int64_t length = engine_.LengthFrames();
    ProgressBar1->setValue(static_cast<int>(fraction * 100));
    TimeReadout->setText(TimeText(static_cast<std::int64_t>(fraction * double(length))) + QStringLiteral(" / ") +
                         TimeText(length));
  };
  ProgressBar1->OnSeek = [this](double fraction) {
    if (TaskRunning || opening_ || !engine_.HasSource()) return;
    SeekTo(static_cast<std::int64_t>(fraction * double(engine_.LengthFrames())));
  };
  ProgressBar1->OnStep = [this](int steps, bool toStart) { StepSeek(steps, toStart); };
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  StatusBar1->OnResize = [this] { StatusBar1Resize(); };
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ActionList1Update(); });
  }

  MWaveOut1.SetChannnels(mwStereo);
  MWaveOut1.SetBitsPerSample(16);
  MWaveOut1.SetBufSize1(4096);
  MWaveOut1.SetBlocks1(4);
  MWaveOut1.OnNewData = [this](TMWaveS& sender, std::int32_t siz, TMWaveHDR& block, bool& uf) {
    MWaveOut1NewData(sender, siz, block, uf);
  };
  MWaveOut1.OnDataEnd = [this](TMWaveOut& sender) { MWaveOut1DataEnd(sender); };
  MWaveOut1.ShowError = [this](const std::exception& error) {
    services_->ShowMessage(this, QString(), QString::fromLocal8Bit(error.what()));
  };
  engine_.SetStageReporter([this](const std::string& caption, const std::string& text) {
    // While a file opens on its own thread, what the stage says waits for
    // this one.
    if (opening_) {
      reportsWhileOpening_.emplace_back(caption, text);
      return;
    }
    ShowOperationMessage(QString::fromStdString(caption), QString::fromStdString(text));
  });
}

void TFZimba::Place(QWidget* widget, int x, int y, int width, int height) { widget->setGeometry(x, y, width, height); }

void TFZimba::PlaceColumn(int index, const ColumnLayout& layout) {
  QFrame* const bevels[] = {Bevel1, Bevel3, Bevel2};
  TMyVSlide* const sliders[] = {TrackBar1, TrackBar2, TrackBar3};
  QLabel* const titles[] = {Label1, Label2, Label11};
  QLabel* const tops[] = {Label8, Label6, Label3};
  QLabel* const bottoms[] = {Label5, Label7, Label4};
  QLabel* const readouts[] = {L1, L2, L3};
  Place(bevels[index], layout.BevelX, 32, 73, layout.BevelHeight);
  Place(sliders[index], layout.SliderX, 60, 30, layout.SliderHeight);
  Place(titles[index], layout.BevelX + 2, 40, 69, 16);
  titles[index]->setAlignment(Qt::AlignCenter);
  // The scale marks sit level with the track's ends, flush with the
  // column's right edge. A long one reaches under the slider, whose knob
  // passes over it.
  const int markX = layout.SliderX + 8;
  const int markWidth = layout.BevelX + 69 - markX;
  for (QLabel* mark : {tops[index], bottoms[index]}) {
    mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mark->stackUnder(sliders[index]);
  }
  Place(tops[index], markX, 64, markWidth, 14);
  Place(bottoms[index], markX, layout.BottomMarkY, markWidth, 14);
  Place(readouts[index], layout.BevelX + 2, layout.ReadoutY, 69, 14);
  readouts[index]->setAlignment(Qt::AlignCenter);
  sliders[index]->Loaded();
}

void TFZimba::SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setStatusTip(hint);
}

void TFZimba::SetHint(QAction* item, const QString& hint) {
  item->setToolTip(hint);
  item->setStatusTip(hint);
}

void TFZimba::SetClientSize(int width, int height) {
  const int statusHeight = 20;
  StatusBar1->setFixedHeight(statusHeight);
  client_->setFixedSize(width, height - statusHeight);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}

void TFZimba::SetUserServices(UserServices* services) { services_ = services ? services : &ownServices_; }

void TFZimba::SetProgramFolder(const QString& folder) {
  programFolder_ = folder.endsWith(u'/') ? folder : folder + u'/';
}

// ---- Creation and closing ----

void TFZimba::FormCreate() {
  ReadSettingOrDefault(QStringLiteral("HELPFILE"), QString::fromUtf8(DefaultHelpFile));
  ReadSettingOrDefault(QStringLiteral("HELPWEB"), QString::fromUtf8(DefaultHelpWeb));
  ReadSettingOrDefault(QStringLiteral("InfAdr"), QString::fromUtf8(DefaultInfoAddress));
  // Said once, now, while the user can still do something about it; at the
  // end there is nobody to tell.
  if (const QString problem = SettingsSaveProblem(); !problem.isEmpty()) {
    services_->ShowMessage(this, QString(), tr("The settings can not be saved.\n") + problem);
  }
  const QString helpName = ReadSetting(QStringLiteral("HELPFILE"));
  if (!helpName.isEmpty() && IsExistingFile(ProgramFolder() + helpName)) helpFile_ = ProgramFolder() + helpName;
  OpenDialog1->FileName = ReadSetting(QStringLiteral("LoadFile"));
  setAcceptDrops(true);
  levelReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L1")));
  amountReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L2")));
  balanceReadout_ = LabelText(findChild<QLabel*>(QStringLiteral("L3")));
  Control.Bind({findChild<TMyVSlide*>(QStringLiteral("TrackBar1")), findChild<TMyVSlide*>(QStringLiteral("TrackBar2")),
                findChild<TMyVSlide*>(QStringLiteral("TrackBar3")), &levelReadout_, &amountReadout_, &balanceReadout_});
  for (QAction* item : {Stereo2, mono1, ViewSpectro1, MeasureLoudness1, FairComparison1}) LoadMenuChecked(*item);
  // A stored mode that is not a number is reported like any error during
  // creation: the window still opens, with the creation steps after it
  // skipped.
  if (auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"))) {
    try {
      if (ReadIntSetting(QStringLiteral("@Tesviamode11"), 1) != 0) {
        mode1->setChecked(true);
      } else if (auto* mode2 = findChild<QAction*>(QStringLiteral("TesviaMode21"))) {
        mode2->setChecked(true);
      } else {
        mode1->setChecked(false);
      }
    } catch (const SettingConversionError& error) {
      services_->ShowMessage(this, QString(), QString::fromStdString(error.what()));
      return;
    }
  }
}

void TFZimba::FormCloseQuery() {
  StopRequested = true;
  FadeOutPending = false;
  for (QAction* item : {Stereo2, mono1, ViewSpectro1, MeasureLoudness1, FairComparison1}) SaveMenuChecked(*item);
  if (auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"))) SaveMenuChecked(*mode1);
}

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
    StatusBar1->ShowTip(tip, tip == statusTip());
    return true;
  }
  return QMainWindow::event(event);
}

bool TFZimba::eventFilter(QObject* watched, QEvent* event) {
  // The switch's caption is part of the switch.
  if (watched == Label10 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      Label10->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    BlendBMP2Click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- The idle update, the timer and the status bar ----

void TFZimba::ActionList1Update() {
  TesviaSwitch1->setChecked(!Control.FilterOff);
  if (opening_) {
    // Only Stop, which ends the opening; the source is not to be asked.
    for (QAction* command : {Rewind, Play, AutoLevel, Execute, Open1, ConvertToLoudness1}) command->setEnabled(false);
    Stop->setEnabled(true);
    return;
  }
  const bool playing = MWaveOut1.Enabled();
  Stop->setEnabled(playing || TaskRunning);
  Rewind->setEnabled(ReaderPosition() > 0 && !TaskRunning);
  Play->setEnabled(!playing && !TaskRunning);
  Open1->setEnabled(!TaskRunning);
  if (Control.Busy || TaskRunning) {
    Execute->setEnabled(false);
    AutoLevel->setEnabled(false);
  } else {
    AutoLevel->setEnabled(ReaderPosition() >= 0);
    Execute->setEnabled(AutoLevel->isEnabled());
  }
  ConvertToLoudness1->setEnabled(Execute->isEnabled());
}

namespace {

// Divisions truncate toward zero, as C++ division does.
int TesviaDetent(int position, int max) { return max * ((max / 8 + position) / (max / 4)) / 4; }
int BalanceDetent(int position, int min, int max) { return max * ((max / 4 + position - min) / (max / 2)) / 2 + min; }

}  // namespace

void TFZimba::Timer1Timer() {
  if (BlendBMP1->BlendRatio() > 0) BlendBMP1->SetBlendRatio(BlendBMP1->BlendRatio() - 4);
  // Marks of clipping stand for the settings they were made with.
  if (ProgressBar1->ClipMarkCount() > 0 && CurrentClipSettings() != clipSettings_) ProgressBar1->ClearClipMarks();
  const int filterLamp = BlendBMP2->BlendRatio();
  if (Control.FilterOff && filterLamp > 0) BlendBMP2->SetBlendRatio(std::max(filterLamp - 50, 0));
  if (!Control.FilterOff && filterLamp < 100) BlendBMP2->SetBlendRatio(std::min(filterLamp + 50, 100));
  if (!StartupDone) {
    StartupDone = true;
    OpenCommandLineFile();
  }
  if (!TrackBar2->Dragging()) {
    const int target = TesviaDetent(TrackBar2->Position(), TrackBar2->Max());
    if (target != TrackBar2->Position()) TrackBar2->SetPosition(target);
  }
  if (!TrackBar3->Dragging()) {
    const int target = BalanceDetent(TrackBar3->Position(), TrackBar3->Min(), TrackBar3->Max());
    if (target != TrackBar3->Position()) TrackBar3->SetPosition(target);
  }
}

void TFZimba::StatusBar1Resize() { StatusBar1->SetPanelWidth(0, frameGeometry().width() - 50); }

// ---- Shared operations ----

int TFZimba::ReaderPosition() { return static_cast<int>(std::clamp<std::int64_t>(engine_.Position(), -1, INT32_MAX)); }

int TFZimba::ReaderChannels() { return engine_.Channels(); }

bool TFZimba::ReaderAtEnd() { return engine_.AtEnd(); }

void TFZimba::RewindReader() {
  const TaskResult rewound = engine_.Rewind();
  if (rewound.IsFailed()) SetMessageText(FailureText(rewound));
}

int TFZimba::ProgressPercent() {
  if (StopRequested) return 0;
  return engine_.Progress();
}

QString TFZimba::FailureText(const TaskResult& result) {
  const ErrorParts& reason = result.Reason();
  return QString::fromLocal8Bit(reason.SystemText.empty() ? reason.OneLine() : reason.SystemText);
}

void TFZimba::SetMessageText(const QString& text) { StatusBar1->SetPanelText(0, text); }

void TFZimba::SetStateText(const QString& text) { StatusBar1->SetPanelText(1, text); }

void TFZimba::StopAndWait() {
  AwaitingEnd = MWaveOut1.Enabled();
  StopRequested = true;
  FadeOutPending = true;
  struct ClearStopRequest {
    bool& flag;
    ~ClearStopRequest() { flag = false; }
  } clearStopRequest{StopRequested};
  const Heartbeat heartbeat;
  for (int i = 0; i < 1001; ++i) {
    if (AwaitingEnd) HandleOneMessage();
  }
  for (int i = 0; i < 11; ++i) HandleOneMessage();
  MWaveOut1.SetEnabled(false);
}

void TFZimba::ApplyFilterMode() {
  if (auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"))) SoftStart = mode1->isChecked();
  Control.Filter.SoftStart = SoftStart;
  Control.ResetFilter();
}

void TFZimba::OnOverFlow() { BlendBMP1->SetBlendRatio(100); }

TFZimba::ClipSettings TFZimba::CurrentClipSettings() const {
  const auto* mode1 = findChild<QAction*>(QStringLiteral("Tesviamode11"));
  return {TrackBar1->Position(), TrackBar2->Position(), TrackBar3->Position(), Control.FilterOff,
          mode1 && mode1->isChecked()};
}

void TFZimba::MarkClip() {
  const ClipSettings now = CurrentClipSettings();
  if (now != clipSettings_) {
    ProgressBar1->ClearClipMarks();
    clipSettings_ = now;
  }
  ProgressBar1->AddClipMark(engine_.ReadFraction());
}

void TFZimba::ShowPosition() {
  ProgressBar1->setValue(ProgressPercent());
  const QString text = TimeText(engine_.PositionFrames()) + QStringLiteral(" / ") + TimeText(engine_.LengthFrames());
  if (TimeReadout->text() != text) TimeReadout->setText(text);
}

void TFZimba::SeekTo(std::int64_t frame) {
  if (TaskRunning || opening_ || !engine_.HasSource()) return;
  const bool playing = MWaveOut1.Enabled();
  if (playing) StopAndWait();
  const TaskResult moved = engine_.Seek(frame);
  if (moved.IsFailed()) SetMessageText(FailureText(moved));
  ShowPosition();
  if (playing && moved.IsDone()) PlayStart();
}

void TFZimba::StepSeek(int steps, bool toStart) {
  if (TaskRunning || opening_ || !engine_.HasSource()) return;
  constexpr std::int64_t kStepFrames = 5 * 44100;
  SeekTo(toStart ? 0 : std::max<std::int64_t>(engine_.PositionFrames() + steps * kStepFrames, 0));
}

void TFZimba::BeginOperation() { operationMessageShown_ = false; }

void TFZimba::ShowOperationMessage(const QString& caption, const QString& text) {
  if (operationMessageShown_) return;
  operationMessageShown_ = true;
  services_->ShowMessage(this, caption, text);
}

// ---- Opening a source ----

bool TFZimba::LoadSourceFile(const QString& path) {
  const std::string file = QFile::encodeName(path).toStdString();
  // Refusals that change nothing, playback included. A conversion or a scan
  // reads the source to its end: another file opened under it would end up
  // in its result.
  const Engine::OpenResult refusal =
      TaskRunning || opening_ ? Engine::OpenResult{Engine::Opened::Busy, {}} : engine_.CanOpen(file);
  if (RefusedToOpen(path, refusal)) return false;
  BeginOperation();
  try {
    StopAndWait();
    WriteSetting(QStringLiteral("LoadFile"), path);
    const Engine::OpenResult opened = OpenAside(file, path);
    if (opened.Status == Engine::Opened::Ready) {
      SetMessageText(QString());
      ProgressBar1->ClearClipMarks();
      ShowFileInfo();
      ShowPosition();
      return true;
    }
    if (opened.Status == Engine::Opened::Stopped) {
      SetMessageText(path + tr(" ..can not open. It was stopped."));
      Memo1->clear();
      return false;
    }
    if (RefusedToOpen(path, opened)) return false;
  } catch (...) {
    // Whatever went wrong, it is the file that cannot be opened; the window
    // goes on.
  }
  SetMessageText(path + tr(" ..can not open."));
  // The file shown before is closed now.
  Memo1->clear();
  ProgressBar1->setValue(0);
  return false;
}

Engine::OpenResult TFZimba::OpenAside(const std::string& file, const QString& path) {
  opening_ = true;
  const bool dropBlocked = DropBlocked;
  DropBlocked = true;
  ActionList1Update();
  openStop_ = false;
  std::atomic<bool> done{false};
  Engine::OpenResult result{Engine::Opened::CannotOpen, {}};
  std::thread worker([&] {
    result = engine_.Open(file, &openStop_);
    done = true;
  });
  const Heartbeat heartbeat;
  QElapsedTimer elapsed;
  elapsed.start();
  bool told = false;
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Stop, closing the window and a drop all ask for a stop.
    if (StopRequested) openStop_ = true;
    if (!told && elapsed.elapsed() > 300) {
      told = true;
      SetMessageText(path + tr(" is being opened; Stop (F11) ends it."));
    }
  }
  worker.join();
  StopRequested = false;
  DropBlocked = dropBlocked;
  opening_ = false;
  for (const auto& [caption, text] : std::exchange(reportsWhileOpening_, {})) {
    ShowOperationMessage(QString::fromStdString(caption), QString::fromStdString(text));
  }
  if (told) SetMessageText(QString());
  return result;
}

bool TFZimba::RefusedToOpen(const QString& path, const Engine::OpenResult& result) {
  switch (result.Status) {
    case Engine::Opened::Ready:
    case Engine::Opened::CannotOpen:
    case Engine::Opened::Stopped:
      return false;
    case Engine::Opened::NotFound:
      SetMessageText(path + tr(" is not found."));
      break;
    case Engine::Opened::NotRegular:
      SetMessageText(path + (QFileInfo(path).isDir() ? tr(" ..can not open. It is a folder.")
                                                     : tr(" ..can not open. It is not a regular file.")));
      break;
    case Engine::Opened::Busy:
      services_->Beep();
      break;
  }
  return true;
}

void TFZimba::ShowFileInfo() {
  QStringList lines;
  for (const std::string& line : engine_.FileInfo()) lines << QFile::decodeName(QByteArray::fromStdString(line));
  Memo1->setText(lines.join(u'\n'));
  Memo1->setVisible(true);
}

bool TFZimba::OpenWithDialog() {
  if (!OpenDialog1->ExecuteOpen(*services_, this)) return false;
  return LoadSourceFile(OpenDialog1->FileName);
}

void TFZimba::Open1Click() { OpenWithDialog(); }

// ---- Open requests from outside ----

void TFZimba::OpenExecuteMacro(const QStringList& Msg) {
  QString text;
  for (const QString& line : Msg) text += line + QStringLiteral("\r\n");
  // Trims every character up to the space, as control characters go too.
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= 32) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 32) --end;
  text = text.mid(begin, end - begin);
  if (text.startsWith(u'"') && text.endsWith(u'"')) {
    text.remove(0, 1);
    text.chop(1);
  }
  OpenDialog1->FileName = text;
  if (LoadSourceFile(text)) PlayStart();
}

void TFZimba::OpenRequested(const QString& macro) {
  // A file handed over while a task runs would cancel it; the sender is
  // another program, so the task goes on and the request is refused.
  if (DropBlocked) {
    services_->Beep();
    return;
  }
  OpenExecuteMacro(macro.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
}

void TFZimba::DropFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QString path = paths.constFirst();
  StopExecute();
  if (DropBlocked) {
    services_->Beep();
    return;
  }
  OpenDialog1->FileName = path;
  if (LoadSourceFile(path)) PlayStart();
}

void TFZimba::OpenCommandLineFile() {
  if (StartupArgument.isEmpty()) return;
  OpenDialog1->FileName = StartupArgument;
  if (LoadSourceFile(StartupArgument)) PlayStart();
}

void TFZimba::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFZimba::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  // The drop's data lives only as long as the event; the file is opened
  // after it.
  QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}
