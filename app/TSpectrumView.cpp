#include "TSpectrumView.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// The skin's dark metal and amber.
const QColor kBackground(0x15, 0x16, 0x1A);
const QColor kGrid(0x3C, 0x3F, 0x45);
const QColor kScale(0x7A, 0x7E, 0x85);
const QColor kHeard(0xFF, 0xB8, 0x4A);
const QColor kHeardFillTop(0xFF, 0xD0, 0x8A, 0x70);
const QColor kHeardFillBottom(0xD9, 0x86, 0x2A, 0x18);
const QColor kIncoming(0xDE, 0xE2, 0xE6, 0x80);

constexpr double kLowestHz = 20;
constexpr double kHighestHz = 20000;

}  // namespace

TSpectrumView::TSpectrumView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The panel's hint still shows, and clicks reach the panel.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  parent->installEventFilter(this);
  FollowParent();
}

void TSpectrumView::SetLevels(const std::vector<float>& heard, const std::vector<float>& incoming) {
  heard_ = heard;
  incoming_ = incoming;
  update();
}

double TSpectrumView::XOfHz(double hz, double width) {
  return std::log(hz / kLowestHz) / std::log(kHighestHz / kLowestHz) * width;
}

double TSpectrumView::YOfDecibels(float decibels, double height) {
  const float clamped = std::clamp(decibels, kBottomDecibels, kTopDecibels);
  return (kTopDecibels - clamped) / (kTopDecibels - kBottomDecibels) * height;
}

bool TSpectrumView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(watched, event);
}

void TSpectrumView::FollowParent() {
  const auto* frame = qobject_cast<const QFrame*>(parentWidget());
  setGeometry(frame ? frame->contentsRect() : parentWidget()->rect());
}

void TSpectrumView::Trace(const std::vector<float>& levels, QPolygonF& line) const {
  line.resize(qsizetype(levels.size()));
  const double bands = double(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Bands are even in log frequency, as the axis is.
    line[qsizetype(i)] = QPointF((double(i) + 0.5) / bands * width(), YOfDecibels(levels[i], height()));
  }
}

void TSpectrumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  QFont small = font();
  small.setPixelSize(9);
  painter.setFont(small);
  const double w = width();
  const double h = height();
  painter.setPen(kGrid);
  for (float db = kTopDecibels - 20; db > kBottomDecibels; db -= 20) {
    const double y = YOfDecibels(db, h);
    painter.drawLine(QPointF(0, y), QPointF(w, y));
  }
  for (const double hz : {100.0, 1000.0, 10000.0}) {
    const double x = XOfHz(hz, w);
    painter.drawLine(QPointF(x, 0), QPointF(x, h));
  }
  painter.setRenderHint(QPainter::Antialiasing);
  Trace(heard_, heardLine_);
  Trace(incoming_, incomingLine_);
  if (!heardLine_.isEmpty()) {
    QPainterPath area;
    area.moveTo(heardLine_.first().x(), h);
    for (const QPointF& point : heardLine_) area.lineTo(point);
    area.lineTo(heardLine_.last().x(), h);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, kHeardFillTop);
    fill.setColorAt(1, kHeardFillBottom);
    painter.fillPath(area, fill);
  }
  // The sound as it came in over the heard one's glow, under its line.
  painter.setPen(QPen(kIncoming, 1));
  painter.drawPolyline(incomingLine_);
  painter.setPen(QPen(kHeard, 1.5));
  painter.drawPolyline(heardLine_);
  // The scale over the lines, so it stays legible.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(kScale);
  const struct {
    double Hz;
    const char* Text;
  } marks[] = {{100, "100"}, {1000, "1k"}, {10000, "10k"}};
  for (const auto& mark : marks) {
    const QString text = QString::fromLatin1(mark.Text);
    const double x = XOfHz(mark.Hz, w);
    // Beside its line, inside the picture.
    const double textWidth = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText(QPointF(x + 2 + textWidth < w ? x + 2 : x - 2 - textWidth, h - 2), text);
  }
  for (float db = kTopDecibels - 20; db > kBottomDecibels; db -= 40) {
    painter.drawText(QPointF(2, YOfDecibels(db, h) - 2), QString::number(int(db)));
  }
}
