/*
 * Hands the stored name and the converted filter to UserServices and keeps the name that comes
 * back; when none is chosen, FileName stays as it was.
 */
#include "TFileDialog.h"

#include <QStringList>

#include "UserServices.h"

bool TFileDialog::ExecuteOpen(UserServices& services, QWidget* parent) {
  const std::optional<QString> chosen = services.ChooseFileToOpen(parent, FileName, QtFilter(Filter));
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

bool TFileDialog::ExecuteSave(UserServices& services, QWidget* parent) {
  const std::optional<QString> chosen = services.ChooseFileToSave(parent, FileName, QtFilter(Filter), DefaultExt);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

// Takes the parts two at a time, dropping a last one without a partner: "Wave (PCM)|*.wav;*.*"
// becomes "Wave [PCM] (*.wav *)", and pairs are joined with ";;".
QString TFileDialog::QtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    // Qt reads the patterns from the parentheses, so the description may
    // not hold any of its own.
    QString description = parts[i];
    description.replace(u'(', u'[').replace(u')', u']');
    entries << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return entries.join(QStringLiteral(";;"));
}
