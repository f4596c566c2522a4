/*
 * Writes test files and reads desktop entries back in the steps a launcher takes.
 * DesktopEntryValue() returns the raw text after the equals sign, UnescapeDesktopString() undoes
 * the string escapes, and ParseExec() does that itself before it splits words. It must therefore
 * be given the raw value, or the escapes would be undone twice.
 */
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& content) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
         file.write(content) == content.size();
}

std::optional<QString> DesktopEntryValue(const QString& path, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  bool inGroup = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    // Each heading switches the state, so a key of the same name in another group, such as an
    // action's, is passed over.
    if (line.startsWith(u'[')) inGroup = line == QStringLiteral("[Desktop Entry]");
    if (inGroup && line.startsWith(key + u'=')) return line.mid(key.size() + 1);
  }
  return std::nullopt;
}

QString UnescapeDesktopString(const QString& raw) {
  QString text;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (raw[i] != u'\\' || i + 1 == raw.size()) {
      text += raw[i];
      continue;
    }
    const QChar next = raw[++i];
    if (next == u's')
      text += u' ';
    else if (next == u'n')
      text += u'\n';
    else if (next == u't')
      text += u'\t';
    else if (next == u'r')
      text += u'\r';
    else if (next == u'\\')
      text += u'\\';
    else
      text += QString(u'\\') + next;
  }
  return text;
}

std::optional<QStringList> ParseExec(const QString& raw) {
  const QString text = UnescapeDesktopString(raw);
  const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
  QStringList words;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      ++i;
      continue;
    }
    QString word;
    if (text[i] == u'"') {
      for (++i;; ++i) {
        // The text ended before the closing quote.
        if (i == text.size()) return std::nullopt;
        const QChar c = text[i];
        if (c == u'"') break;
        if (c == u'\\') {
          if (i + 1 == text.size() || !QStringLiteral("\"`$\\").contains(text[i + 1])) return std::nullopt;
          word += text[++i];
        } else if (c == u'%') {
          // Field codes may not stand inside quotes.
          if (i + 1 == text.size() || text[i + 1] != u'%') return std::nullopt;
          word += text[++i];
        } else {
          word += c;
        }
      }
      ++i;
    } else {
      for (; i < text.size() && text[i] != u' '; ++i) {
        if (reserved.contains(text[i])) return std::nullopt;
        // Steps over the first of two percent signs so that one is added: "a%%b" gives "a%b",
        // while "%f" is copied unchanged.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
        word += text[i];
      }
    }
    words += word;
  }
  return words;
}

QString ValidateDesktopFile(const QString& path) {
  QProcess validate;
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start(QStringLiteral("desktop-file-validate"), {path});
  // Also false when the program cannot be started, so a missing validator counts as a failure.
  if (!validate.waitForFinished(30000)) return QStringLiteral("desktop-file-validate did not run");
  const QString output = QString::fromUtf8(validate.readAll()).trimmed();
  if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0) {
    return output.isEmpty() ? QStringLiteral("desktop-file-validate failed") : output;
  }
  // Remarks printed with exit code 0 are returned too, so callers that expect an empty string also
  // fail on mere warnings.
  return output;
}
