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

TFruvowf::TFruvowf(UserServices* services, QWidget* parent) : TFZimba(parent) {
  SetUserServices(services);
  setWindowTitle(QStringLiteral("Ruvo for Wave File"));
  SetHint(this, QStringLiteral("Ruvo for Wave File"));
  LoadSkin();
  ApplyCaptions();
  AddFilterModes();
  TrackBar3->SetPosition(0);
  ApplyLayout();
  FormCreate();
}

void TFruvowf::LoadSkin() {
  QWidget* c = Client();
  Image2 = new QLabel(c);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(QPixmap::fromImage(SkinBackground()));
  Image2->setGeometry(0, 0, 529, 337);
  Image2->lower();
  Bevel4 = new QFrame(c);
  Bevel4->setObjectName(QStringLiteral("Bevel4"));
  Bevel5 = new QFrame(c);
  Bevel5->setObjectName(QStringLiteral("Bevel5"));
  for (QFrame* bevel : {Bevel4, Bevel5}) {
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->stackUnder(Bevel1);
  }
  // Everything above the picture is drawn on it: the labels are
  // transparent, with the skin's light text.
  QPalette palette = c->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  c->setPalette(palette);
  c->setAutoFillBackground(true);
  c->setStyleSheet(QString::fromLatin1(kControlStyle));
  LoadSwitchPictures(*BlendBMP2);
}

void TFruvowf::ApplyCaptions() {
  SetHint(BitRewind, QStringLiteral("頭出し"));
  SetHint(BitStop, QStringLiteral("停止"));
  SetHint(Play2, QStringLiteral("再生"));
  SetHint(BitBtn1, QStringLiteral("自動レベル"));
  BitBtn2->setText(QStringLiteral("Save"));
  SetHint(BitBtn2, QStringLiteral("変換"));
  SetHint(TrackBar2, QStringLiteral("Tesvia Filterの調整を行います"));
  SetHint(Bevel1, QStringLiteral("入力レベルの調整を行います"));
  SetHint(Bevel3, QStringLiteral("Tesvia Filterの調整を行います"));
  SetHint(Bevel2, QStringLiteral("低音・高音のバランス調整を行います"));
  Label11->setText(QStringLiteral("Balance"));
  Label5->setText(QStringLiteral("b"));
  SetHint(BlendBMP2, QStringLiteral("Tesvia Filter ON/OFF 切り替え"));
  BlendBMP2->setCursor(Qt::PointingHandCursor);
  SetHint(Label10, QStringLiteral("Tesvia Filter ON/OFF 切り替え"));
  Memo1->setText(QStringLiteral("Ruvo for Wave File"));
  SetHint(Bevel4, QStringLiteral("オーバーフロー警告ランプ"));
  SetHint(Bevel5, QStringLiteral("Tesvia Filter ON/OFF 切り替え"));

  SetMenuHint(File1, QStringLiteral("ファイル(&F)"), QStringLiteral("ファイル"));
  SetItem(Open1, QStringLiteral("ファイルを開く..."), QStringLiteral("ファイルを開きます"));
  SetItem(Quit1, QStringLiteral("終了"), QStringLiteral("Ruvo for Wave File 終了"));
  SetMenuHint(Help1, QStringLiteral("変換(&C)"), QStringLiteral("変換"));
  SetItem(AutoLevel1, QStringLiteral("自動レベル"),
          QStringLiteral("Tesvia、Balance 調整値を参考に適正なInputLevelを設定します"));
  SetItem(Execute2, QStringLiteral("保存"), QStringLiteral("Waveファイルを保存します"));
  SetItem(Stereo2, QStringLiteral("ステレオ"), QStringLiteral("保存時のWaveファイルをステレオに設定します"));
  SetItem(mono1, QStringLiteral("モノラル"), QStringLiteral("保存時のWaveファイルをモノラルに設定します"));
  SetMenuHint(N2, QStringLiteral("再生(&P)"), QStringLiteral("再生"));
  SetItem(Play1, QStringLiteral("再生"), QStringLiteral("再生"));
  SetItem(N6, QStringLiteral("停止"), QStringLiteral("停止"));
  SetItem(Rewind1, QStringLiteral("巻き戻し"), QStringLiteral("曲のはじめに戻ります"));
  Rewind1->setShortcut(QKeySequence(Qt::Key_F10));
  SetItem(N9, QStringLiteral("初期値へ戻す"), QStringLiteral("初期設定値へ戻します"));
  SetItem(TesviaSwitch1, QStringLiteral("Tesvia Filter ON/OFF 切り替え"),
          QStringLiteral("Tesvia Filter ON/OFF 切り替え"));
  SetAccessibleNames({QStringLiteral("再生位置"), QStringLiteral("入力レベル"), QStringLiteral("Tesvia Filterの量"),
                      QStringLiteral("低音・高音のバランス"), QStringLiteral("Tesvia Filter")});
  SetMenuHint(Setting1, QStringLiteral("設定"), QStringLiteral("設定"));
  SetItem(MouseRightButton1, QStringLiteral("マウスの右クリックへ追加"),
          QStringLiteral("マウスの右クリックへOpen Ruvo for Wave Fileコマンドを追加"));
  SetItem(ViewSpectro1, QStringLiteral("FFT表示"), QStringLiteral("FFT表示"));
  SetMenuHint(OutputDevice1, QStringLiteral("出力先"), QStringLiteral("再生する出力先を選びます"));
  SetMenuHint(Help2, QStringLiteral("ヘルプ(&H)"), QStringLiteral("ヘルプ"));
  SetItem(ZimbaSoundforWave1, QStringLiteral("Ruvo for Wave File\u3000ヘルプ"),
          QStringLiteral("ヘルプファイルを開きます"));
  ZimbaSoundforWave1->setShortcut(QKeySequence(Qt::Key_F1));
  SetItem(N10, QStringLiteral("最新情報"), QStringLiteral("Korvane（株）のホームページを開きます"));
  SetItem(ZimbaSoundforWave2, QStringLiteral("Ruvo for Wave Fileについて"), QStringLiteral("バージョン情報"));
}

void TFruvowf::AddFilterModes() {
  N4 = Setting1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  Tesviamode11 = new QAction(QStringLiteral("Tesvia Filter Mode 1"), Setting1);
  Tesviamode11->setObjectName(QStringLiteral("Tesviamode11"));
  TesviaMode21 = new QAction(QStringLiteral("Tesvia Filter Mode 2"), Setting1);
  TesviaMode21->setObjectName(QStringLiteral("TesviaMode21"));
  auto* modes = new QActionGroup(this);
  for (QAction* item : {Tesviamode11, TesviaMode21}) {
    item->setCheckable(true);
    item->setStatusTip(item->text());
    modes->addAction(item);
    Setting1->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { RadioSelect(item); });
  }
  Tesviamode11->setChecked(true);
}

void TFruvowf::ApplyLayout() {
  SetClientSize(450, 339);
  Place(ProgressBar1, 6, 8, 345, 17);
  Place(TimeReadout, 354, 8, 87, 17);
  const int columnX[] = {8, 88, 168};
  const int sliderX[] = {25, 109, 188};
  for (int i = 0; i < 3; ++i) PlaceColumn(i, {columnX[i], 273, sliderX[i], 217, 264, 288});
  Place(Bevel4, 256, 32, 89, 33);
  Place(BlendBMP1, 263, 40, 16, 16);
  Place(Label9, 286, 41, 56, 16);
  Place(Bevel5, 352, 32, 88, 32);
  // The switch picture carries the caption itself; the label lies under
  // it, so the word shows once and a click on it still works the switch.
  Place(Label10, 352, 32, 88, 32);
  Label10->setAlignment(Qt::AlignCenter);
  Place(BlendBMP2, 352, 32, 88, 32);
  BlendBMP2->raise();
  Place(BitRewind, 255, 72, 57, 49);
  Place(BitStop, 320, 72, 57, 49);
  Place(Play2, 384, 72, 57, 49);
  Place(BitBtn2, 256, 128, 89, 25);
  Place(BitBtn1, 352, 128, 89, 25);
  Place(Panel1, 256, 160, 185, 145);
}
