#include "TSpectrumView.h"

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "SpectrumAnalyzer.h"

namespace {

// The skin's dark metal and amber.
const QColor kBackground(0x15, 0x16, 0x1A);
const QColor kGrid(0x3C, 0x3F, 0x45);
const QColor kScale(0x7A, 0x7E, 0x85);
const QColor kHeard(0xFF, 0xB8, 0x4A);
const QColor kHeardFillTop(0xFF, 0xD0, 0x8A, 0x70);
const QColor kHeardFillBottom(0xD9, 0x86, 0x2A, 0x18);
const QColor kIncoming(0xDE, 0xE2, 0xE6, 0x80);

// The axis spans the analysis's bands.
constexpr double kLowestHz = SpectrumAnalyzer::kLowestHz;
constexpr double kHighestHz = SpectrumAnalyzer::kHighestHz;

// Row `y` of `w` pixels, each from `lit` at and below its column's top,
// else from `plain`: eight at a time, which the compiler turns into vector
// selects (it would not for a loop of unknown length).
void GlowRow(int y, int w, const int* __restrict tops, const QRgb* __restrict plain, const QRgb* __restrict lit,
             QRgb* __restrict out) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    for (int i = 0; i < 8; ++i) {
      const QRgb glow = 0u - QRgb(y >= tops[x + i]);
      out[x + i] = (lit[x + i] & glow) | (plain[x + i] & ~glow);
    }
  }
  for (; x < w; ++x) out[x] = y >= tops[x] ? lit[x] : plain[x];
}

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
  // Each picture shown costs a round trip to the display server: one in
  // which no line moved by a visible amount is not shown.
  const bool drawnAnew = Prepare();
  Trace(heard_, nextHeardEdges_);
  Trace(incoming_, nextIncomingEdges_);
  // Drawn and shown at once: a picture asked for by update() would cost
  // the event loop another round of its own.
  if (drawnAnew || Moved(heardEdges_, nextHeardEdges_) || Moved(incomingEdges_, nextIncomingEdges_)) repaint();
}

bool TSpectrumView::Moved(const std::vector<double>& shown, const std::vector<double>& next) {
  // A quarter of a pixel changes how a line's edge pixels are shaded.
  for (std::size_t x = 0; x < shown.size(); ++x) {
    if (std::abs(shown[x] - next[x]) >= 0.25) return true;
  }
  return false;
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

void TSpectrumView::Trace(const std::vector<float>& levels, std::vector<double>& edges) const {
  // Band i's level stands at the middle of its stretch of the width (bands
  // are even in log frequency, as the axis is); between two middles the
  // line runs straight.
  const double w = width();
  const double bands = double(levels.size());
  for (std::size_t x = 0; x < edges.size(); ++x) {
    if (levels.empty()) {
      edges[x] = height();
      continue;
    }
    const double band = std::clamp(double(x) / w * bands - 0.5, 0.0, bands - 1);
    const auto below = std::size_t(band);
    const std::size_t above = std::min(below + 1, levels.size() - 1);
    const double t = band - double(below);
    edges[x] = YOfDecibels(float(levels[below] + t * (levels[above] - levels[below])), height());
  }
}

bool TSpectrumView::Prepare() {
  if (plain_.size() == size()) return false;
  const double w = width();
  const double h = height();
  plain_ = QImage(size(), QImage::Format_RGB32);
  plain_.fill(kBackground);
  QPainter grid(&plain_);
  grid.setPen(kGrid);
  for (float db = kTopDecibels - 20; db > kBottomDecibels; db -= 20) {
    const double y = YOfDecibels(db, h);
    grid.drawLine(QPointF(0, y), QPointF(w, y));
  }
  for (const double hz : {100.0, 1000.0, 10000.0}) {
    const double x = XOfHz(hz, w);
    grid.drawLine(QPointF(x, 0), QPointF(x, h));
  }
  QFont small = font();
  small.setPixelSize(9);
  grid.setFont(small);
  grid.setPen(kScale);
  const struct {
    double Hz;
    const char* Text;
  } marks[] = {{100, "100"}, {1000, "1k"}, {10000, "10k"}};
  for (const auto& mark : marks) {
    const QString text = QString::fromLatin1(mark.Text);
    const double x = XOfHz(mark.Hz, w);
    // Beside its line, inside the picture.
    const double textWidth = grid.fontMetrics().horizontalAdvance(text);
    grid.drawText(QPointF(x + 2 + textWidth < w ? x + 2 : x - 2 - textWidth, h - 2), text);
  }
  for (float db = kTopDecibels - 20; db > kBottomDecibels; db -= 40) {
    grid.drawText(QPointF(2, YOfDecibels(db, h) - 2), QString::number(int(db)));
  }
  grid.end();

  lit_ = plain_.copy();
  QPainter glow(&lit_);
  QLinearGradient fill(0, 0, 0, h);
  fill.setColorAt(0, kHeardFillTop);
  fill.setColorAt(1, kHeardFillBottom);
  glow.fillRect(lit_.rect(), fill);
  glow.end();

  frame_ = QImage(size(), QImage::Format_RGB32);
  heardTop_.assign(std::size_t(width()), height());
  heardEdges_.assign(std::size_t(width()) + 1, height());
  incomingEdges_.assign(std::size_t(width()) + 1, height());
  nextHeardEdges_ = heardEdges_;
  nextIncomingEdges_ = incomingEdges_;
  return true;
}

TSpectrumView::Rows TSpectrumView::LineRows(const std::vector<double>& edges, int x) const {
  const double top = std::min(edges[std::size_t(x)], edges[std::size_t(x) + 1]) - 0.5;
  const double bottom = std::max(edges[std::size_t(x)], edges[std::size_t(x) + 1]) + 0.5;
  return {std::max(int(top), 0), std::min(int(std::ceil(bottom)), height()), top, bottom};
}

void TSpectrumView::LineInColumn(const std::vector<double>& edges, int x, const QColor& color) {
  // A band one pixel thick around the line's stretch in the column, each
  // pixel covered by its share of that band, so flat stretches are smooth
  // and steep ones solid.
  const Rows rows = LineRows(edges, x);
  uchar* const bits = frame_.bits();
  const qsizetype stride = frame_.bytesPerLine();
  const int red = color.red();
  const int green = color.green();
  const int blue = color.blue();
  const int opacity = color.alpha();
  for (int y = rows.First; y < rows.End; ++y) {
    const double cover = std::clamp(std::min(rows.Bottom, y + 1.0) - std::max(rows.Top, double(y)), 0.0, 1.0);
    const int alpha = int(cover * opacity);
    QRgb& pixel = reinterpret_cast<QRgb*>(bits + y * stride)[x];
    const auto mix = [alpha](int under, int over) { return under + (over - under) * alpha / 255; };
    pixel = qRgb(mix(qRed(pixel), red), mix(qGreen(pixel), green), mix(qBlue(pixel), blue));
  }
}

void TSpectrumView::Redraw(const std::vector<double>& heard, const std::vector<double>& incoming) {
  const int w = width();
  for (int x = 0; x < w; ++x) {
    heardTop_[std::size_t(x)] = int(std::lround((heard[std::size_t(x)] + heard[std::size_t(x) + 1]) / 2));
  }
  // Row by row, each pixel from the picture with or without the glow: a
  // select the compiler does several pixels at a time. Going down the
  // columns to change only what moved was slower, for it reads a cache line
  // for every pixel.
  const qsizetype stride = frame_.bytesPerLine();
  const uchar* const plain = plain_.constBits();
  const uchar* const lit = lit_.constBits();
  uchar* const out = frame_.bits();
  for (int y = 0; y < height(); ++y) {
    // The three pictures have the same size and layout.
    GlowRow(y, w, heardTop_.data(), reinterpret_cast<const QRgb*>(plain + y * stride),
            reinterpret_cast<const QRgb*>(lit + y * stride), reinterpret_cast<QRgb*>(out + y * stride));
  }
  for (int x = 0; x < w; ++x) {
    LineInColumn(incoming, x, kIncoming);
    LineInColumn(heard, x, kHeard);
  }
}

void TSpectrumView::paintEvent(QPaintEvent*) {
  // The picture is put together in an image of its own, pixel by pixel,
  // and shown in one go: the raster engine hands any fill or line of more
  // than about a hundred spans to a pool of threads, which at thirty
  // pictures a second costs more than all the rest. What does not move is
  // drawn once.
  if (Prepare()) {
    Trace(heard_, nextHeardEdges_);
    Trace(incoming_, nextIncomingEdges_);
  }
  Redraw(nextHeardEdges_, nextIncomingEdges_);
  heardEdges_ = nextHeardEdges_;
  incomingEdges_ = nextIncomingEdges_;
  QPainter(this).drawImage(0, 0, frame_);
}
