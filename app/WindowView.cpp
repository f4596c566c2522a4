/*
 * Builds the main window's menu, widgets and base pixel layout, and later reflects the model's
 * state in them. The constructor makes the command actions first, because buttons and menu items
 * are tied to them afterwards through LinkToAction; the menu comes from two constant tables of
 * pointers to members. From then on UpdateCommands decides from the model which commands are
 * enabled. The text methods route messages and failures to panel 0 of the status bar and the state
 * to panel 1. Widget creation, placement and the sliders' Loaded() calls depend on their order.
 */
#include "WindowView.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ActionLink.h"
#include "MyHSlide.h"
#include "PictureTray.h"
#include "SkinPictures.h"
#include "SoundFileTypes.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TSpectrumView.h"
#include "TStatusBar.h"
#include "WindowMessages.h"
#include "WindowModel.h"

namespace {

// Returns its argument, so creating, naming and storing an object fit in one expression. Object
// names are lookup keys for findChild, as FilterModeOne uses it, so renaming an object can break a
// search that the compiler does not check.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// Plain text keeps Qt from guessing at rich text: a caption such as "<b>x" appears literally
// instead of being taken for markup.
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

// SP_CustomBase stands for "no picture" and leaves the button with its caption alone, as for
// BitBtn1. With TabFocus the button is reached by the Tab key, but a mouse click does not take the
// focus away from the control that has it.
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

// The position is set after both ends of the range, so it is given to a slider that already has
// its final limits.
TMyVSlide* NewSlider(QWidget* parent, const char* name, int min, int max, int position) {
  auto* slider = Named(new TMyVSlide(parent), name);
  slider->SetMax(max);
  slider->SetMin(min);
  slider->SetPosition(position);
  return slider;
}

// A blend ratio of 0 is the starting state; LightOverflowLamp later sets the overflow lamp to 100.
// The pictures are loaded before the first ratio is set.
TBlendBMP* NewLamp(QWidget* parent, const char* name) {
  auto* lamp = Named(new TBlendBMP(parent), name);
  LoadLampPictures(*lamp);
  lamp->SetBlendRatio(0);
  return lamp;
}

// ---- The menu, as a table ----

struct MenuRow {
  // A pointer to member says which field of the view receives the menu, so CreateMenu can fill the
  // fields in a loop without a line for each.
  QMenu* WindowView::*Menu;
  const char* Name;
  const char* Caption;
};

// In the menu bar's order.
constexpr MenuRow kMenus[] = {
    {&WindowView::File1, "File1", QT_TRANSLATE_NOOP("TFZimba", "File(&F)")},
    {&WindowView::Help1, "Help1", QT_TRANSLATE_NOOP("TFZimba", "Convert(&C)")},
    {&WindowView::N2, "N2", QT_TRANSLATE_NOOP("TFZimba", "Play(&P)")},
    {&WindowView::Setting1, "Setting1", QT_TRANSLATE_NOOP("TFZimba", "&Setting")},
    {&WindowView::Help2, "Help2", QT_TRANSLATE_NOOP("TFZimba", "Help(&H)")},
};

// Bits to be combined with |. For example kCheckable | kChecked is 3, and CreateMenu tests each
// bit on its own: 3 & kChecked is 2, which converts to true, while 3 & kDisabled is 0.
enum ItemFlag : unsigned {
  kCheckable = 1,
  kChecked = 2,
  kDisabled = 8,
};

// One entry of a menu; the order of rows within a menu is the order on screen. The members from
// Hint on have defaults, so a row may stop early. In a row with a null Caption nothing after the
// caption is read, because CreateMenu adds the separator and goes on to the next row.
struct ItemRow {
  QMenu* WindowView::*Menu;
  QAction* WindowView::*Item;
  const char* Name;
  const char* Caption;                      // null: a separator
  const char* Hint = nullptr;               // null: none of its own
  const char* Shortcut = nullptr;           // in portable text
  unsigned Flags = 0;                       // ItemFlag
  QAction* WindowView::*Command = nullptr;  // the command it stands for
};

// Marks a caption or hint for translation but leaves the literal as it is in the table. The lookup
// happens when CreateMenu passes the pointer to tr(). The macro is undefined again right after the
// table, so it reaches no further.
#define TEXT(text) QT_TRANSLATE_NOOP("TFZimba", text)

// In each menu's order.
const ItemRow kItems[] = {
    {&WindowView::File1, &WindowView::Open1, "Open1", TEXT("Open..."), TEXT("To Open a file"), "Ctrl+O"},
    {&WindowView::File1, &WindowView::N1, "N1", nullptr},
    {&WindowView::File1, &WindowView::Quit1, "Quit1", TEXT("Quit"), TEXT("To close the program."), "Ctrl+Q"},
    {&WindowView::Help1, &WindowView::AutoLevel1, "AutoLevel1", TEXT("AutoLevel"),
     TEXT("To adjust the input level automatically when the checkbox is checked."), "F9", 0, &WindowView::AutoLevel},
    {&WindowView::Help1, &WindowView::Execute2, "Execute2", TEXT("Convert"),
     TEXT("To start writing out the processed data. "), "F8", 0, &WindowView::Execute},
    {&WindowView::Help1, &WindowView::ConvertToLoudness1, "ConvertToLoudness1", TEXT("Convert to Loudness..."),
     TEXT("Converts to an integrated loudness under a true-peak ceiling"), "Shift+F8", kDisabled},
    {&WindowView::Help1, &WindowView::MeasureLoudness1, "MeasureLoudness1", TEXT("Measure Loudness"),
     TEXT("Shows the output's loudness and true peak after Convert and Auto Level"), nullptr, kCheckable | kChecked},
    {&WindowView::Help1, &WindowView::N3, "N3", nullptr},
    {&WindowView::Help1, &WindowView::Stereo2, "Stereo2", TEXT("Stereo"), nullptr, nullptr, kCheckable | kChecked},
    {&WindowView::Help1, &WindowView::mono1, "mono1", TEXT("Monaural"), nullptr, nullptr, kCheckable},
    {&WindowView::N2, &WindowView::Play1, "Play1", TEXT("Play"), TEXT("To playback a file."), "F12", 0,
     &WindowView::Play},
    {&WindowView::N2, &WindowView::N6, "N6", TEXT("Stop"), TEXT("To stop file playback."), "F11", 0, &WindowView::Stop},
    {&WindowView::N2, &WindowView::Rewind1, "Rewind1", TEXT("Rewind"), nullptr, nullptr, 0, &WindowView::Rewind},
    {&WindowView::N2, &WindowView::N8, "N8", nullptr},
    {&WindowView::N2, &WindowView::N9, "N9", TEXT("Reset Setting"),
     TEXT("To reset the setting buttons and knobs into an initial-setting."), "Del"},
    {&WindowView::N2, &WindowView::TesviaSwitch1, "TesviaSwitch1", TEXT("Tesvia ON/OFF"), TEXT("Tesvia ON/OFF Switch"),
     "F7", kCheckable | kChecked},
    {&WindowView::Setting1, &WindowView::MouseRightButton1, "MouseRightButton1", TEXT("&MouseRightButton"), nullptr,
     nullptr, kCheckable},
    {&WindowView::Setting1, &WindowView::FairComparison1, "FairComparison1", TEXT("Fair Comparison"),
     TEXT("Plays the sound without the filter as loud as with it, so switching compares tone"), nullptr, kCheckable},
    {&WindowView::Setting1, &WindowView::ViewSpectro1, "ViewSpectro1", TEXT("ViewSpectro"), nullptr, "F6",
     kCheckable | kChecked},
    {&WindowView::Help2, &WindowView::ZimbaSoundforWave1, "ZimbaSoundforWave1", TEXT("Pulsivo for Wave Help")},
    {&WindowView::Help2, &WindowView::N12, "N12", nullptr},
    {&WindowView::Help2, &WindowView::N10, "N10", TEXT("Latest Information"),
     TEXT("To open the plug-in and the application homepage.")},
    {&WindowView::Help2, &WindowView::N11, "N11", nullptr},
    {&WindowView::Help2, &WindowView::ZimbaSoundforWave2, "ZimbaSoundforWave2", TEXT("About Zimba Sound")},
};

#undef TEXT

}  // namespace

WindowView::WindowView(QMainWindow& window) : window_(window) {
  // The window first: its components take its font.
  window_.setWindowTitle(tr("Pulsivo for Wave File"));
  SetHint(&window_, tr("Pulsivo for Wave"));
  // This replaces the window's flags and leaves out the maximize button, since the layout is in
  // fixed pixels. Changing the flags of a visible window hides it, so this belongs before the
  // window is shown.
  window_.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // The size is in pixels, not points, so the text keeps its proportion to the pixel coordinates
  // used for placing. The families are tried in order, the second when the first is not installed.
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setPixelSize(12);
  window_.setFont(font);
  // CreateButtons and CreateMenu hand these actions to LinkToAction, so they must exist before
  // either runs; otherwise the links would be made with pointers not yet assigned.
  CreateActions();
  CreateComponents();
  CreateMenu();
}

// Play is missing from the loop that disables the others, which matches UpdateCommands: Play
// depends there only on playback, a running task and an opening, not on the source's position.
void WindowView::CreateActions() {
  Stop = Named(new QAction(tr("Stop"), &window_), "Stop");
  Rewind = Named(new QAction(tr("Rewind"), &window_), "Rewind");
  Play = Named(new QAction(tr("Play"), &window_), "Play");
  AutoLevel = Named(new QAction(tr("AutoLevel"), &window_), "AutoLevel");
  Execute = Named(new QAction(tr("Execute"), &window_), "Execute");
  // Disabled from the start like the buttons that stand for them; the idle
  // update decides from then on.
  for (QAction* action : {Stop, Rewind, AutoLevel, Execute}) action->setEnabled(false);
}

void WindowView::CreateComponents() {
  client_ = Named(new QWidget(&window_), "Client");
  window_.setCentralWidget(client_);
  // In this order: a widget made later lies above those made before it.
  CreatePositionBar();
  CreateSliderColumns();
  CreateLamps();
  CreateButtons();
  CreateInformationPanel();
  CreateStatusBar();
  CreateKnobPicture();
  CreateTimerAndDialogs();
  // This comes last because it moves widgets made by several of the steps above and calls Loaded()
  // on sliders that must already have their knob picture.
  PlaceBaseLayout();
}

void WindowView::CreatePositionBar() {
  QWidget* c = client_;
  ProgressBar1 = Named(new TSeekBar(c), "ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  TimeReadout = NewLabel(c, "TimeReadout", QStringLiteral("0:00 / 0:00"));
  TimeReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The bevels are created before the sliders and labels, so they lie behind them. The numbers in
// the names do not follow the columns: from left to right the bevels are 1, 3 and 2, while the
// sliders are 1, 2 and 3. PlaceColumn holds the full assignment.
void WindowView::CreateSliderColumns() {
  QWidget* c = client_;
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
  // Each step divides its range into four: 0 to 100 by 25, and -100 to 100 by 50. Both sliders
  // start at 50, which is one of the five stops in either range. A change of range needs a
  // matching step.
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
}

void WindowView::CreateLamps() {
  QWidget* c = client_;
  BlendBMP1 = NewLamp(c, "BlendBMP1");
  SetHint(BlendBMP1, tr("Overflow"));
  Label9 = NewLabel(c, "Label9", tr("Overflow"));
  SetHint(Label9, tr("Overflow"));
  BlendBMP2 = NewLamp(c, "BlendBMP2");
  // Unlike the overflow lamp, which only indicates, this one stands for the on/off switch and so
  // can be reached with the Tab key.
  BlendBMP2->setFocusPolicy(Qt::TabFocus);
  SetHint(BlendBMP2, tr("Tesvia ON/OFF Switch"));
  Label10 = NewLabel(c, "Label10", tr("Tesvia"));
  SetHint(Label10, tr("Tesvia ON/OFF Switch"));
  // Starting from a copy of the label's own font keeps the window's family and pixel size; only
  // weight and slant change.
  QFont switchFont = Label10->font();
  switchFont.setBold(true);
  switchFont.setItalic(true);
  Label10->setFont(switchFont);
}

void WindowView::CreateButtons() {
  QWidget* c = client_;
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
  // The buttons themselves are not enabled or disabled in UpdateCommands, which sets the actions
  // only. A new button for a command therefore needs its link here.
  LinkToAction(BitRewind, Rewind);
  LinkToAction(BitStop, Stop);
  LinkToAction(Play2, Play);
  LinkToAction(BitBtn1, AutoLevel);
  LinkToAction(BitBtn2, Execute);
}

void WindowView::CreateInformationPanel() {
  Panel1 = Named(new QFrame(client_), "Panel1");
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Memo1 = NewLabel(Panel1, "Memo1", tr("Pulsivo for Wave File"));
  Memo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(6, 4, 4, 4);
  panelLayout->addWidget(Memo1);
  Spectrum1 = Named(new TSpectrumView(Panel1), "Spectrum1");
  // The spectrum shares the panel with Memo1 but is not added to the panel's layout, so the layout
  // neither sizes nor positions it. It needs a geometry from elsewhere when it is shown.
  Spectrum1->hide();
}

void WindowView::CreateStatusBar() {
  StatusBar1 = Named(new TStatusBar(&window_, {40, 50}), "StatusBar1");
  window_.setStatusBar(StatusBar1);
  StatusBar1->SetPanelText(1, tr("non"));
  // A message that wraps makes the window taller for as long as it shows,
  // so that it is read whole; the controls above keep their places.
  StatusBar1->OnLinesChanged = [this] {
    // The new height must be set before adjustSize, which computes the window's size from what its
    // parts ask for at that moment.
    StatusBar1->setFixedHeight(StatusHeight());
    window_.adjustSize();
  };
}

// The status bar's height for a message of one line.
constexpr int StatusOneLine = 20;

// The first line is covered by the fixed 20 pixels and each further one adds the font's line
// spacing. With a spacing of 15, three lines give 20 + 2 * 15 = 50.
int WindowView::StatusHeight() const {
  return StatusOneLine + (StatusBar1->Lines() - 1) * StatusBar1->fontMetrics().lineSpacing();
}

// The offsets and the picture are set before the tray's Loaded(). All three sliders receive the
// same tray, so a change to it concerns all of them. The sliders' own Loaded() follows later in
// PlaceColumn, when image, knob width and geometry are set.
void WindowView::CreateKnobPicture() {
  PictureTray1 = Named(new TPictureTray(&window_), "PictureTray1");
  PictureTray1->SetX(12);
  PictureTray1->SetY(5);
  LoadKnobPicture(*PictureTray1);
  PictureTray1->Loaded();
  for (TMyVSlide* slider : {TrackBar1, TrackBar2, TrackBar3}) {
    slider->SetKnobImage(PictureTray1);
    slider->SetKnobWidth(14);
  }
}

// The timer ticks every 50 ms, about 20 times a second. It can be started during construction
// because a QTimer fires only from the event loop, not in the middle of this code.
void WindowView::CreateTimerAndDialogs() {
  Timer1 = Named(new QTimer(&window_), "Timer1");
  Timer1->setInterval(50);
  Timer1->start();

  // The filter is a list of caption and pattern pairs separated by bars, here four pairs. The
  // patterns of the supported kinds are put in after translation, so a translator must keep %1 but
  // need not maintain the list.
  OpenDialog1 = Named(new TFileDialog(&window_), "OpenDialog1");
  //: %1: the name patterns of every kind of sound file the program opens
  OpenDialog1->Filter =
      tr("sound files|%1|*.wav|*.wav|*.MP3|*.MP3|all|*.*").arg(QString::fromStdString(SoundFilePatterns(";")));
  SaveDialog1 = Named(new TFileDialog(&window_), "SaveDialog1");
  SaveDialog1->DefaultExt = QStringLiteral("wav");
  SaveDialog1->Filter = tr("*.wav|*.wav");
}

// The base layout: three slider columns, the lamps and buttons beside them,
// the information panel below.
void WindowView::PlaceBaseLayout() {
  Place(ProgressBar1, 6, 8, 391, 17);
  Place(TimeReadout, 400, 8, 87, 17);
  for (int i = 0; i < 3; ++i) {
    // The columns are 80 pixels apart and a bevel is 73 wide, which leaves gaps of 7. The third
    // starts at 168 and ends at 241, clear of the buttons at 256.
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

void WindowView::CreateMenu() {
  MainMenu1 = window_.menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // All menus are made before the first item, since each item row looks up its menu through the
  // field filled here.
  for (const MenuRow& row : kMenus) this->*row.Menu = Named(MainMenu1->addMenu(tr(row.Caption)), row.Name);
  for (const ItemRow& row : kItems) {
    QMenu* menu = this->*row.Menu;
    if (!row.Caption) {
      // The separator is kept in the view's field like any other item.
      this->*row.Item = Named(menu->addSeparator(), row.Name);
      continue;
    }
    QAction* item = Named(new QAction(tr(row.Caption), menu), row.Name);
    menu->addAction(item);
    this->*row.Item = item;
    if (row.Shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
    if (row.Hint) SetHint(item, tr(row.Hint));
    // Checkable is set before checked, because an action that is not checkable cannot show a check
    // mark.
    item->setCheckable(row.Flags & kCheckable);
    item->setChecked(row.Flags & kChecked);
    // The flag only ever switches an item off. Its one user, ConvertToLoudness1, has no command to
    // stand for, so UpdateCommands must enable it directly.
    if (row.Flags & kDisabled) item->setEnabled(false);
    if (row.Command) LinkToAction(item, this->*row.Command);
  }
  // A QActionGroup is exclusive by default: checking one of the two unchecks the other. Stereo2
  // starts checked from the table, so one of them is always chosen and ChosenChannels need only
  // ask Stereo2.
  channelGroup_ = new QActionGroup(&window_);
  for (QAction* item : {Stereo2, mono1}) channelGroup_->addAction(item);
  // The submenu is added after the table's rows, so it stands last in Setting1 at this point, and
  // it is created empty.
  OutputDevice1 = Named(Setting1->addMenu(tr("Output")), "OutputDevice1");
}

void WindowView::UpdateCommands(WindowModel& model, bool playing) {
  // The model decides and the check mark follows. This stands before the early return so that the
  // mark is also right while a file is opening. Repeating it is cheap: setChecked emits nothing
  // when the state is unchanged.
  TesviaSwitch1->setChecked(!model.Control.FilterOff);
  if (model.Activity == WindowActivity::Opening) {
    // Only Stop, which ends the opening; the source is not to be asked.
    for (QAction* command : {Rewind, Play, AutoLevel, Execute, Open1, ConvertToLoudness1}) command->setEnabled(false);
    Stop->setEnabled(true);
    return;
  }
  // A negative position keeps AutoLevel, Execute and ConvertToLoudness1 off. At 0 they become
  // available but Rewind does not, as there is nothing to go back over; from 1 on Rewind is
  // enabled too. A running task disables all of these, whatever the position.
  const std::int64_t position = model.Source.Position();
  const bool task = model.TaskRunning();
  Stop->setEnabled(playing || task);
  Rewind->setEnabled(position > 0 && !task);
  Play->setEnabled(!playing && !task);
  Open1->setEnabled(!task);
  AutoLevel->setEnabled(!task && position >= 0);
  // Execute and ConvertToLoudness1 take over the state just given to AutoLevel, so these lines
  // must stay in this order. Read earlier, the state would be that of the previous update.
  Execute->setEnabled(AutoLevel->isEnabled());
  ConvertToLoudness1->setEnabled(Execute->isEnabled());
}

// Searches the window's descendants by object name on each call and returns null when none has
// that name and type, so a caller must check the result.
QAction* WindowView::FilterModeOne() const { return window_.findChild<QAction*>(QStringLiteral("Tesviamode11")); }

int WindowView::ChosenChannels() const { return Stereo2->isChecked() ? 2 : 1; }

void WindowView::SetMessageText(const QString& text) { StatusBar1->SetPanelText(0, text); }

// Panel 0 gets the full text along with the bare file name and the rest as separate parts. For
// "/music/a.wav" the name is "a.wav". A path ending in a slash, such as "/music/", has no file
// name and is shown as ordinary text.
void WindowView::SetFileMessage(const QString& path, const QString& rest) {
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty()) {
    StatusBar1->SetPanelText(0, path + rest);
  } else {
    StatusBar1->SetPanelMessage(0, path + rest, name, rest);
  }
}

// A failure with a system text, or one that names no file, is shown and returned as FailureText
// words it. Otherwise the message is put together from the file and the failed step: for a file
// "/music/a.wav" the panel is given the full path, while the returned text begins with "a.wav"
// only.
QString WindowView::ShowFailure(const TaskResult& result) {
  const ErrorParts& reason = result.Reason();
  if (!reason.SystemText.empty() || reason.File.empty()) {
    SetMessageText(WindowMessages::FailureText(result));
    return WindowMessages::FailureText(result);
  }
  // The path holds bytes in the file system's encoding, which decodeName turns back into text. The
  // step is decoded separately from the local 8-bit encoding, because the two need not be the
  // same.
  const QString path = QFile::decodeName(QByteArray::fromStdString(reason.File));
  const QString rest = QStringLiteral(" ") + QString::fromLocal8Bit(reason.Step);
  SetFileMessage(path, rest);
  return QFileInfo(path).fileName() + rest;
}

void WindowView::SetStateText(const QString& text) { StatusBar1->SetPanelText(1, text); }

void WindowView::LightOverflowLamp() { BlendBMP1->SetBlendRatio(100); }

// These widgets carry no caption of their own, so a screen reader has only these names to
// announce.
void WindowView::SetAccessibleNames(const AccessibleNames& names) {
  ProgressBar1->setAccessibleName(names.Position);
  TrackBar1->setAccessibleName(names.Level);
  TrackBar2->setAccessibleName(names.Amount);
  TrackBar3->setAccessibleName(names.Balance);
  BlendBMP2->setAccessibleName(names.Switch);
  Spectrum1->setAccessibleName(names.Spectrum);
}

void WindowView::Place(QWidget* widget, int x, int y, int width, int height) {
  widget->setGeometry(x, y, width, height);
}

void WindowView::PlaceColumn(int index, const ColumnLayout& layout) {
  // The index selects the same column in all six arrays, so their orders must agree. Column 1, for
  // example, is Bevel3, TrackBar2, Label2, Label6, Label7 and L2.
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
  // The width is what remains up to the column's inner right edge. With BevelX 8 and SliderX 25
  // the marks start at 33 and are 8 + 69 - 33 = 44 wide, ending at 77, inside the bevel's edge at
  // 81.
  const int markWidth = layout.BevelX + 69 - markX;
  for (QLabel* mark : {tops[index], bottoms[index]}) {
    mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // stackUnder works only between widgets of the same parent; marks and sliders are all children
    // of the client widget.
    mark->stackUnder(sliders[index]);
  }
  Place(tops[index], markX, 64, markWidth, 14);
  Place(bottoms[index], markX, layout.BottomMarkY, markWidth, 14);
  Place(readouts[index], layout.BevelX + 2, layout.ReadoutY, 69, 14);
  readouts[index]->setAlignment(Qt::AlignCenter);
  // Called after the slider has its new geometry, on every placement.
  sliders[index]->Loaded();
}

void WindowView::SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setStatusTip(hint);
}

// The same pair of tips for a menu item. A QMenu does not show tooltips by default, so the status
// tip is what appears while the item is highlighted.
void WindowView::SetHint(QAction* item, const QString& hint) {
  item->setToolTip(hint);
  item->setStatusTip(hint);
}

void WindowView::SetClientSize(int width, int height) {
  StatusBar1->setFixedHeight(StatusHeight());
  // The given height includes a status bar of one line. A height of 320 leaves 300 for the client,
  // and this stays so when a message wraps: the extra lines are added to the window, not taken
  // from the controls.
  client_->setFixedSize(width, height - StatusOneLine);
  // The constraint holds the window at its layout's size hint, so the user cannot resize it, and
  // it follows the fixed sizes of the client and the status bar.
  window_.layout()->setSizeConstraint(QLayout::SetFixedSize);
  window_.adjustSize();
}
