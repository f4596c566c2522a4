// The spectrum of what is heard, drawn over the information panel: levels
// on bands spaced evenly in log frequency from 20 Hz to 20 kHz, from 0 dB
// at the top down to kBottomDecibels, the heard sound in the skin's amber
// over the sound as it came in, drawn faintly behind it. It covers its
// parent's contents and follows its size.
#pragma once

#include <QPolygonF>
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
  // The line through the bands' levels, into `line`.
  void Trace(const std::vector<float>& levels, QPolygonF& line) const;

  std::vector<float> heard_;
  std::vector<float> incoming_;
  QPolygonF heardLine_;
  QPolygonF incomingLine_;
};
