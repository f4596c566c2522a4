// The spectrum of what is heard, drawn over the information panel: levels
// on bands spaced evenly in log frequency from 20 Hz to 20 kHz, from 0 dB
// at the top down to kBottomDecibels, the heard sound in the skin's amber
// over the sound as it came in, drawn faintly behind it. It covers its
// parent's contents and follows its size.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

class TSpectrumView : public QWidget {
 public:
  static constexpr float kTopDecibels = 0;
  static constexpr float kBottomDecibels = -90;

  explicit TSpectrumView(QWidget* parent);

  // The levels of each band, lowest band first, in dB.
  void SetLevels(const std::vector<float>& heard, const std::vector<float>& incoming);

  // Where `hz` lies across a picture `width` wide, and `decibels` down one
  // `height` high.
  static double XOfHz(double hz, double width);
  static double YOfDecibels(float decibels, double height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowParent();
  // The grid and the scale, without and with the heard sound's glow, for
  // the size it has; true when they were drawn anew.
  bool Prepare();
  // Whether a line at `next` looks different from one at `shown`.
  static bool Moved(const std::vector<double>& shown, const std::vector<double>& next);
  // Where the line through the bands' levels crosses each column's edges:
  // width() + 1 rows into `edges`.
  void Trace(const std::vector<float>& levels, std::vector<double>& edges) const;
  // The rows a line through `edges` covers in column `x`: [First, End),
  // and the stretch it covers there, half a pixel beyond its ends.
  struct Rows {
    int First;
    int End;
    double Top;
    double Bottom;
  };
  Rows LineRows(const std::vector<double>& edges, int x) const;
  // Draws the line through `edges` into column `x` of the picture.
  void LineInColumn(const std::vector<double>& edges, int x, const QColor& color);
  // Draws the picture of the lines through `heard` and `incoming` into
  // frame_: the glow below the heard line, then both lines.
  void Redraw(const std::vector<double>& heard, const std::vector<double>& incoming);

  std::vector<float> heard_;
  std::vector<float> incoming_;
  std::vector<double> heardEdges_;
  std::vector<double> incomingEdges_;
  // Where the lines go in the next picture shown.
  std::vector<double> nextHeardEdges_;
  std::vector<double> nextIncomingEdges_;
  QImage plain_;
  QImage lit_;
  QImage frame_;
  std::vector<int> heardTop_;  // the glow's first row in each column of frame_
};
