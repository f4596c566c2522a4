// A status bar of text panels side by side, each with its own width; the
// last one reaches to the bar's right end. A text wider than its panel goes
// on in further lines, and the bar's owner makes room for them. Panel 0 also shows the status
// tip of whatever is under the pointer: while a tip is shown it covers the
// panel's own text, which returns when the pointer leaves. A tip that
// yields (the window's own, shown wherever the pointer rests on it) shows
// only while the panel has no text, so a message stays readable.
//
// The panels are placed by the bar itself, so their widths never make the
// bar, and with it the window, wider.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <functional>
#include <vector>

class TStatusBar : public QStatusBar {
 public:
  // Panels with the given widths in pixels.
  TStatusBar(QWidget* parent, std::initializer_list<int> widths);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  // A message about a file: the panel shows `name` and then `rest` (the
  // file's name and what became of it); where both do not fit, the name
  // gives way in its middle, never the rest. A rest too long for one line
  // goes on in further lines (at most MaxLines), and the bar grows to
  // show them. `whole` (with the file's path) is the panel's text and its
  // hint.
  void SetPanelMessage(int index, const QString& whole, const QString& name, const QString& rest);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  // What the panel shows now: panel 0 shows the tip while there is one.
  QString ShownText(int index) const;
  // What shows when the pointer rests on the panel: its whole text.
  QString Hint(int index) const;

  void ShowTip(const QString& tip, bool yields = false);

  // Lines of text the tallest panel needs; the bar's owner gives the bar
  // the height for them when told through OnLinesChanged.
  int Lines() const { return lines_; }
  static constexpr int MaxLines = 3;

  std::function<void()> OnResize;
  std::function<void()> OnLinesChanged;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    QLabel* Label;
    QString Text;
    int Width;
    QString Name, Rest;  // of a message about a file
    int Lines = 1;
  };
  struct Fit {
    QString Text;
    int Lines;
  };
  void Refresh(int index);
  // What the panel shows of its text in its width, and in how many lines.
  Fit Fitted(const Panel& panel) const;
  // `text` in lines of `room` pixels.
  static Fit Wrapped(const QFontMetrics& metrics, int room, const QString& text);
  void CountLines();
  void PlacePanels();

  std::vector<Panel> panels_;
  QString tip_;
  bool tipYields_ = false;
  int lines_ = 1;
};
