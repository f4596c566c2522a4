/*
 * Dresses the base window's existing components in a skin and adds a pair of exclusive filter mode
 * items to the settings menu. The base constructor has already created and connected the
 * components, so the code here only restyles, re-captions and moves them, apart from the few
 * widgets and actions it adds. The steps run once, from the constructor, and build on each other:
 * the added frames must exist before they get hints and places, and the mode items before the base
 * restores the stored settings.
 */
#include "rvfMain.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "MyHSlide.h"
#include "PictureTray.h"
#include "SkinPictures.h"
#include "TSeekBar.h"
#include "TStatusBar.h"

namespace {

// Buttons and the progress bar in the skin's dark metal and amber.
constexpr char kControlStyle[] = R"(
QPushButton, QToolButton {
  color: #DEE2E6;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5A5E66, stop:0.5 #3C3F45, stop:1 #2A2C31);
  border: 1px solid #15161A;
  border-radius: 3px;
}
QPushButton:hover, QToolButton:hover { border-color: #FFB84A; }
QPushButton:pressed, QToolButton:pressed {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #24262A, stop:1 #3C3F45);
}
QPushButton:disabled, QToolButton:disabled { color: #7A7E85; background: #2E3035; }
QFrame#Bevel1, QFrame#Bevel2, QFrame#Bevel3, QFrame#Bevel4, QFrame#Bevel5, QFrame#Panel1 {
  border: 1px solid #0E0F12;
  border-right-color: #6A6E76;
  border-bottom-color: #6A6E76;
}
QLabel { color: #DEE2E6; }
QLabel#L1, QLabel#L2, QLabel#L3, QLabel#TimeReadout { color: #FFB84A; }
QProgressBar { background: #15161A; border: 1px solid #0C0D0F; border-radius: 2px; }
QProgressBar::chunk {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFD08A, stop:1 #D9862A);
}
)";

// A submenu's entry in its parent is the menu's own action, so the hint shown while pointing at it
// has to be set there.
void SetMenuHint(QMenu* menu, const QString& caption, const QString& hint) {
  menu->setTitle(caption);
  menu->menuAction()->setStatusTip(hint);
}

void SetItem(QAction* item, const QString& caption, const QString& hint) {
  item->setText(caption);
  item->setToolTip(hint);
  item->setStatusTip(hint);
}

}  // namespace

// The services come first, so that a message raised by the steps below already goes to them.
// LoadSkin creates Bevel4 and Bevel5, which ApplyCaptions and ApplyLayout use. FormCreate is the
// base's and comes last: it looks up the mode items by object name and checks the stored one, so
// without AddFilterModes before it the stored mode would be ignored.
TFruvowf::TFruvowf(UserServices* services, QWidget* parent) : TFZimba(parent) {
  WindowView& v = View();
  SetUserServices(services);
  setWindowTitle(tr("Ruvo for Wave File"));
  WindowView::SetHint(this, tr("Ruvo for Wave File"));
  LoadSkin();
  ApplyCaptions();
  AddFilterModes();
  v.TrackBar3->SetPosition(0);
  ApplyLayout();
  FormCreate();
}

void TFruvowf::LoadSkin() {
  WindowView& v = View();
  QWidget* c = v.Client();
  Image2 = new QLabel(c);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(QPixmap::fromImage(SkinBackground()));
  // The picture is wider than the 450 pixels ApplyLayout gives the window; what lies beyond the
  // client area is cut off.
  Image2->setGeometry(0, 0, 529, 337);
  Image2->lower();
  Bevel4 = new QFrame(c);
  Bevel4->setObjectName(QStringLiteral("Bevel4"));
  Bevel5 = new QFrame(c);
  Bevel5->setObjectName(QStringLiteral("Bevel5"));
  // Created after the base's components, the two frames would lie on top of them; stacking them
  // under Bevel1 keeps them behind, yet above the lowered picture.
  for (QFrame* bevel : {Bevel4, Bevel5}) {
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->stackUnder(v.Bevel1);
  }
  // Everything above the picture is drawn on it: the labels are
  // transparent, with the skin's light text.
  QPalette palette = c->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  c->setPalette(palette);
  c->setAutoFillBackground(true);
  // Set on the client area, the style reaches all widgets inside it. Its # selectors match object
  // names, so renaming Bevel4, L1 or TimeReadout, for example, silently loses that widget's rule.
  c->setStyleSheet(QString::fromLatin1(kControlStyle));
  LoadSwitchPictures(*v.BlendBMP2);
}

void TFruvowf::ApplyCaptions() {
  WindowView& v = View();
  WindowView::SetHint(v.BitRewind, tr("頭出し"));
  WindowView::SetHint(v.BitStop, tr("停止"));
  WindowView::SetHint(v.Play2, tr("再生"));
  WindowView::SetHint(v.BitBtn1, tr("自動レベル"));
  v.BitBtn2->setText(tr("Save"));
  WindowView::SetHint(v.BitBtn2, tr("変換"));
  WindowView::SetHint(v.TrackBar2, tr("Tesvia Filterの調整を行います"));
  WindowView::SetHint(v.Bevel1, tr("入力レベルの調整を行います"));
  WindowView::SetHint(v.Bevel3, tr("Tesvia Filterの調整を行います"));
  WindowView::SetHint(v.Bevel2, tr("低音・高音のバランス調整を行います"));
  v.Label11->setText(tr("Balance"));
  v.Label5->setText(tr("b"));
  WindowView::SetHint(v.BlendBMP2, tr("Tesvia Filter ON/OFF 切り替え"));
  v.BlendBMP2->setCursor(Qt::PointingHandCursor);
  WindowView::SetHint(v.Label10, tr("Tesvia Filter ON/OFF 切り替え"));
  v.Memo1->setText(tr("Ruvo for Wave File"));
  WindowView::SetHint(Bevel4, tr("オーバーフロー警告ランプ"));
  WindowView::SetHint(Bevel5, tr("Tesvia Filter ON/OFF 切り替え"));

  SetMenuHint(v.File1, tr("ファイル(&F)"), tr("ファイル"));
  SetItem(v.Open1, tr("ファイルを開く..."), tr("ファイルを開きます"));
  SetItem(v.Quit1, tr("終了"), tr("Ruvo for Wave File 終了"));
  SetMenuHint(v.Help1, tr("変換(&C)"), tr("変換"));
  SetItem(v.AutoLevel1, tr("自動レベル"), tr("Tesvia、Balance 調整値を参考に適正なInputLevelを設定します"));
  SetItem(v.Execute2, tr("保存"), tr("Waveファイルを保存します"));
  SetItem(v.ConvertToLoudness1, tr("ラウドネスを指定して保存..."),
          tr("統合ラウドネスとトゥルーピークの上限を指定して保存します"));
  SetItem(v.MeasureLoudness1, tr("ラウドネスを測定"), tr("保存と自動レベルのあとに出力のラウドネスを表示します"));
  SetItem(v.Stereo2, tr("ステレオ"), tr("保存時のWaveファイルをステレオに設定します"));
  SetItem(v.mono1, tr("モノラル"), tr("保存時のWaveファイルをモノラルに設定します"));
  SetMenuHint(v.N2, tr("再生(&P)"), tr("再生"));
  SetItem(v.Play1, tr("再生"), tr("再生"));
  SetItem(v.N6, tr("停止"), tr("停止"));
  SetItem(v.Rewind1, tr("巻き戻し"), tr("曲のはじめに戻ります"));
  v.Rewind1->setShortcut(QKeySequence(Qt::Key_F10));
  SetItem(v.N9, tr("初期値へ戻す"), tr("初期設定値へ戻します"));
  SetItem(v.TesviaSwitch1, tr("Tesvia Filter ON/OFF 切り替え"), tr("Tesvia Filter ON/OFF 切り替え"));
  // Replaces the names the base constructor gave. The values are matched by position, in the order
  // of the AccessibleNames fields, so a swapped pair would compile and mislabel two controls.
  v.SetAccessibleNames({tr("再生位置"), tr("入力レベル"), tr("Tesvia Filterの量"), tr("低音・高音のバランス"),
                        tr("Tesvia Filter"), tr("FFT表示")});
  SetMenuHint(v.Setting1, tr("設定"), tr("設定"));
  SetItem(v.MouseRightButton1, tr("マウスの右クリックへ追加"),
          tr("マウスの右クリックへOpen Ruvo for Wave Fileコマンドを追加"));
  SetItem(v.ViewSpectro1, tr("FFT表示"), tr("FFT表示"));
  SetItem(v.FairComparison1, tr("音量をそろえて比較"),
          tr("Tesvia Filterを切った音を、かけた音と同じラウドネスで再生します"));
  SetMenuHint(v.OutputDevice1, tr("出力先"), tr("再生する出力先を選びます"));
  SetMenuHint(v.Help2, tr("ヘルプ(&H)"), tr("ヘルプ"));
  SetItem(v.ZimbaSoundforWave1, tr("Ruvo for Wave File　ヘルプ"), tr("ヘルプファイルを開きます"));
  v.ZimbaSoundforWave1->setShortcut(QKeySequence(Qt::Key_F1));
  SetItem(v.N10, tr("最新情報"), tr("Korvane（株）のホームページを開きます"));
  SetItem(v.ZimbaSoundforWave2, tr("Ruvo for Wave Fileについて"), tr("バージョン情報"));
}

void TFruvowf::AddFilterModes() {
  WindowView& v = View();
  N4 = v.Setting1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  // The object names of both items are looked up by FormCreate, so they must stay as they are.
  Tesviamode11 = new QAction(tr("Tesvia Filter Mode 1"), v.Setting1);
  Tesviamode11->setObjectName(QStringLiteral("Tesviamode11"));
  TesviaMode21 = new QAction(tr("Tesvia Filter Mode 2"), v.Setting1);
  TesviaMode21->setObjectName(QStringLiteral("TesviaMode21"));
  // A QActionGroup is exclusive by default: checking one mode unchecks the other, which is why
  // storing the state of mode 1 alone is enough.
  auto* modes = new QActionGroup(this);
  for (QAction* item : {Tesviamode11, TesviaMode21}) {
    item->setCheckable(true);
    item->setStatusTip(item->text());
    modes->addAction(item);
    v.Setting1->addAction(item);
    // triggered does not fire on setChecked, so neither the default below nor the restored setting
    // calls RadioSelect; a choice from the menu does.
    connect(item, &QAction::triggered, this, [this, item] { RadioSelect(item); });
  }
  // Mode 1 is the starting choice until FormCreate applies the stored one.
  Tesviamode11->setChecked(true);
}

void TFruvowf::ApplyLayout() {
  WindowView& v = View();
  v.SetClientSize(450, 339);
  WindowView::Place(v.ProgressBar1, 6, 8, 345, 17);
  WindowView::Place(v.TimeReadout, 354, 8, 87, 17);
  const int columnX[] = {8, 88, 168};
  const int sliderX[] = {25, 109, 188};
  // Only the x positions differ between columns. Column 1, for example, has its frame at x 88, 273
  // high, its slider at x 109, 217 high, the bottom mark at y 264 and the readout at y 288.
  for (int i = 0; i < 3; ++i) v.PlaceColumn(i, {columnX[i], 273, sliderX[i], 217, 264, 288});
  WindowView::Place(Bevel4, 256, 32, 89, 33);
  WindowView::Place(v.BlendBMP1, 263, 40, 16, 16);
  WindowView::Place(v.Label9, 286, 41, 56, 16);
  WindowView::Place(Bevel5, 352, 32, 88, 32);
  // The switch picture carries the caption itself; the label lies under
  // it, so the word shows once and a click on it still works the switch.
  WindowView::Place(v.Label10, 352, 32, 88, 32);
  v.Label10->setAlignment(Qt::AlignCenter);
  WindowView::Place(v.BlendBMP2, 352, 32, 88, 32);
  // The label and the picture share one rectangle, so which of them shows depends on the stacking
  // alone.
  v.BlendBMP2->raise();
  WindowView::Place(v.BitRewind, 255, 72, 57, 49);
  WindowView::Place(v.BitStop, 320, 72, 57, 49);
  WindowView::Place(v.Play2, 384, 72, 57, 49);
  WindowView::Place(v.BitBtn2, 256, 128, 89, 25);
  WindowView::Place(v.BitBtn1, 352, 128, 89, 25);
  // The right-hand block shares one right edge at x 441: 256 + 185 here, 352 + 89 for BitBtn1 and
  // 384 + 57 for Play2. Change a width and its neighbours need to follow.
  WindowView::Place(v.Panel1, 256, 160, 185, 145);
}
