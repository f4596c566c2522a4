#include "TStatusBar.h"

#include <QFontMetrics>
#include <algorithm>

TStatusBar::TStatusBar(QWidget* parent, std::initializer_list<int> widths) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  for (const int width : widths) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setIndent(2);
    panels_.push_back({label, QString(), width, QString(), QString()});
  }
  PlacePanels();
}

QString TStatusBar::PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).Text; }

void TStatusBar::SetPanelText(int index, const QString& text) { SetPanelMessage(index, text, QString(), QString()); }

void TStatusBar::SetPanelMessage(int index, const QString& whole, const QString& name, const QString& rest) {
  Panel& panel = panels_.at(static_cast<std::size_t>(index));
  panel.Text = whole;
  panel.Name = name;
  panel.Rest = rest;
  Refresh(index);
}

int TStatusBar::PanelWidth(int index) const { return panels_.at(static_cast<std::size_t>(index)).Width; }

void TStatusBar::SetPanelWidth(int index, int width) {
  panels_.at(static_cast<std::size_t>(index)).Width = qMax(width, 0);
  PlacePanels();
}

QString TStatusBar::ShownText(int index) const { return panels_.at(static_cast<std::size_t>(index)).Label->text(); }

QString TStatusBar::Hint(int index) const { return panels_.at(static_cast<std::size_t>(index)).Label->toolTip(); }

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
  panel.Label->setText(tipShown ? tip_ : Fitted(panel));
  // The whole message shows when the pointer rests on it.
  panel.Label->setToolTip(panel.Text);
}

QString TStatusBar::Fitted(const Panel& panel) const {
  // Other texts are cut at the panel's edge.
  if (panel.Name.isEmpty()) return panel.Text;
  const QFontMetrics metrics(panel.Label->font());
  const int room = panel.Label->contentsRect().width() - panel.Label->indent() - metrics.averageCharWidth();
  const QString both = panel.Name + panel.Rest;
  if (metrics.horizontalAdvance(both) <= room) return both;
  const int nameRoom = std::max(room - metrics.horizontalAdvance(panel.Rest), metrics.horizontalAdvance(u'…'));
  return metrics.elidedText(panel.Name, Qt::ElideMiddle, nameRoom) + panel.Rest;
}

void TStatusBar::PlacePanels() {
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const bool last = i + 1 == panels_.size();
    const int panelWidth = last ? qMax(width() - x, panels_[i].Width) : panels_[i].Width;
    panels_[i].Label->setGeometry(x, 1, panelWidth, height() - 1);
    x += panelWidth;
    if (!panels_[i].Name.isEmpty()) Refresh(static_cast<int>(i));
  }
}
