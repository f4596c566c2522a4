#include "TStatusBar.h"

TStatusBar::TStatusBar(QWidget* parent, std::initializer_list<int> widths) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  for (const int width : widths) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setIndent(2);
    panels_.push_back({label, QString(), width});
  }
  PlacePanels();
}

QString TStatusBar::PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).Text; }

void TStatusBar::SetPanelText(int index, const QString& text) {
  panels_.at(static_cast<std::size_t>(index)).Text = text;
  Refresh(index);
}

int TStatusBar::PanelWidth(int index) const { return panels_.at(static_cast<std::size_t>(index)).Width; }

void TStatusBar::SetPanelWidth(int index, int width) {
  panels_.at(static_cast<std::size_t>(index)).Width = qMax(width, 0);
  PlacePanels();
}

QString TStatusBar::ShownText(int index) const { return panels_.at(static_cast<std::size_t>(index)).Label->text(); }

void TStatusBar::ShowTip(const QString& tip, bool yields) {
  tip_ = tip;
  tipYields_ = yields;
  if (!panels_.empty()) Refresh(0);
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  PlacePanels();
  if (OnResize) OnResize();
}

void TStatusBar::Refresh(int index) {
  Panel& panel = panels_.at(static_cast<std::size_t>(index));
  const bool tipShown = index == 0 && !tip_.isEmpty() && !(tipYields_ && !panel.Text.isEmpty());
  panel.Label->setText(tipShown ? tip_ : panel.Text);
  // A long message (a path) is cut at the panel's edge; the whole of it
  // shows when the pointer rests on it.
  panel.Label->setToolTip(panel.Text);
}

void TStatusBar::PlacePanels() {
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const bool last = i + 1 == panels_.size();
    const int panelWidth = last ? qMax(width() - x, panels_[i].Width) : panels_[i].Width;
    panels_[i].Label->setGeometry(x, 1, panelWidth, height() - 1);
    x += panelWidth;
  }
}
