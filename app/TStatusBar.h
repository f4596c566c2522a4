// A status bar of text panels side by side, each with its own width; the
// last one reaches to the bar's right end. Panel 0 also shows the status
// tip of whatever is under the pointer: while a tip is shown it covers the
// panel's own text, which returns when the pointer leaves. A tip that
// yields (the window's own, shown wherever the pointer rests on it) shows
// only while the panel has no text, so a message stays readable.
//
// The panels are placed by the bar itself, so their widths never make the
// bar, and with it the window, wider.
#pragma once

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
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  // What the panel shows now: panel 0 shows the tip while there is one.
  QString ShownText(int index) const;

  void ShowTip(const QString& tip, bool yields = false);

  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    QLabel* Label;
    QString Text;
    int Width;
  };
  void Refresh(int index);
  void PlacePanels();

  std::vector<Panel> panels_;
  QString tip_;
  bool tipYields_ = false;
};
