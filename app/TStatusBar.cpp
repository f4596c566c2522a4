/*
 * Keeps a record for each panel and derives its label from it. A change of text, or of a tip over
 * panel 0, goes through Refresh, which fits the message to the label's width and notes the lines
 * it needs; CountLines then tells the owner when the largest count changes. Placing the labels
 * refits the messages that have a name, as the cut in the name depends on the width.
 */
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
    // The bar owns the label as its parent; the panel only points to it.
    panels_.push_back({label, QString(), width, QString(), QString(), 1});
  }
  PlacePanels();
}

QString TStatusBar::PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).Text; }

// The empty name marks a plain text, which Fitted wraps instead of cutting.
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
  // A negative width counts as 0.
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

// The owner is called last, when the panels already have their new places.
void TStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  PlacePanels();
  if (OnResize) OnResize();
}

void TStatusBar::Refresh(int index) {
  Panel& panel = panels_.at(static_cast<std::size_t>(index));
  const bool tipShown = index == 0 && !tip_.isEmpty() && !(tipYields_ && !panel.Text.isEmpty());
  const Fit fit = Fitted(panel);
  // The panel keeps the height its message needs while a tip covers it, so
  // the bar does not jump as the pointer moves.
  panel.Label->setWordWrap(fit.Lines > 1);
  panel.Label->setText(tipShown ? tip_ : fit.Text);
  // The whole message shows when the pointer rests on it.
  panel.Label->setToolTip(panel.Text);
  if (panel.Lines != fit.Lines) {
    panel.Lines = fit.Lines;
    CountLines();
  }
}

TStatusBar::Fit TStatusBar::Fitted(const Panel& panel) const {
  const QFontMetrics metrics(panel.Label->font());
  // One average character is kept free: contents 200 wide, indent 2 and character 7 leave 191.
  const int room = panel.Label->contentsRect().width() - panel.Label->indent() - metrics.averageCharWidth();
  // Other texts wrap where they are wider than the panel.
  if (panel.Name.isEmpty()) return Wrapped(metrics, room, panel.Text);
  const QString both = panel.Name + panel.Rest;
  if (metrics.horizontalAdvance(both) <= room) return {both, 1};
  const int ellipsis = metrics.horizontalAdvance(u'…');
  const int restWidth = metrics.horizontalAdvance(panel.Rest);
  // The name gets what the rest leaves, at least an ellipsis: in a room of 200, a rest of 120
  // leaves it 80.
  if (restWidth + ellipsis <= room) {
    return {metrics.elidedText(panel.Name, Qt::ElideMiddle, room - restWidth) + panel.Rest, 1};
  }
  // The rest alone is wider than the panel: the name keeps a line at most
  // and the rest wraps after it.
  return Wrapped(metrics, room, metrics.elidedText(panel.Name, Qt::ElideMiddle, std::max(room, ellipsis)) + panel.Rest);
}

TStatusBar::Fit TStatusBar::Wrapped(const QFontMetrics& metrics, int room, const QString& text) {
  if (metrics.horizontalAdvance(text) <= room) return {text, 1};
  // The box is so tall that only its width limits the text; a room of 0 or less counts as 1.
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(room, 1), 1 << 20), Qt::TextWordWrap, text);
  // Rounds up to whole lines: height 31 at spacing 15 gives 45 / 15 = 3.
  const int lines = (wrapped.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing();
  return {text, std::clamp(lines, 1, MaxLines)};
}

void TStatusBar::CountLines() {
  int lines = 1;
  for (const Panel& panel : panels_) lines = std::max(lines, panel.Lines);
  if (lines == lines_) return;
  // Stored before the call, so an owner that resizes the bar from it finds the new count.
  lines_ = lines;
  if (OnLinesChanged) OnLinesChanged();
}

void TStatusBar::PlacePanels() {
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const bool last = i + 1 == panels_.size();
    // With 300 taken and a width of 100, the last panel gets 200 in a bar of 500, but keeps 100 in
    // one of 350 and runs past its end.
    const int panelWidth = last ? qMax(width() - x, panels_[i].Width) : panels_[i].Width;
    panels_[i].Label->setGeometry(x, 1, panelWidth, height() - 1);
    x += panelWidth;
    if (!panels_[i].Name.isEmpty()) Refresh(static_cast<int>(i));
  }
}
