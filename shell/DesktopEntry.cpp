#include "DesktopEntry.h"

#include "AtomicFile.h"

std::optional<QString> DesktopEntry::EscapeString(const QString& value) {
  QString escaped;
  escaped.reserve(value.size());
  for (const QChar c : value) {
    // Readers drop spaces that follow the "=", so a leading one is escaped.
    if (c == u' ' && escaped.isEmpty()) {
      escaped += QStringLiteral("\\s");
      continue;
    }
    switch (c.unicode()) {
      case u'\\':
        escaped += QStringLiteral("\\\\");
        break;
      case u'\n':
        escaped += QStringLiteral("\\n");
        break;
      case u'\t':
        escaped += QStringLiteral("\\t");
        break;
      case u'\r':
        escaped += QStringLiteral("\\r");
        break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
        escaped += c;
    }
  }
  return escaped;
}

QString DesktopEntry::QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
      quoted += u'\\';
    } else if (c == u'%') {
      // A lone percent sign would start a field code, even inside quotes.
      quoted += u'%';
    }
    quoted += c;
  }
  quoted += u'"';
  return quoted;
}

void DesktopEntry::Set(const QString& key, const std::optional<QString>& escapedValue) {
  if (!escapedValue) {
    valid_ = false;
    return;
  }
  lines_.emplace_back(key, *escapedValue);
}

void DesktopEntry::SetString(const QString& key, const QString& value) { Set(key, EscapeString(value)); }

void DesktopEntry::SetList(const QString& key, const QStringList& items) {
  QString value;
  for (const QString& item : items) {
    const std::optional<QString> escaped = EscapeString(item);
    if (!escaped) {
      valid_ = false;
      return;
    }
    value += QString(*escaped).replace(u';', QStringLiteral("\\;")) + u';';
  }
  lines_.emplace_back(key, value);
}

void DesktopEntry::SetExec(const QString& program, const QStringList& arguments, const QString& fieldCode) {
  QStringList words{QuoteExecArgument(program)};
  for (const QString& argument : arguments) words += QuoteExecArgument(argument);
  if (!fieldCode.isEmpty()) words += fieldCode;
  // The quoting rules apply to the value after the string escapes are
  // undone, so the quoted command line is escaped as a whole once more.
  SetString(QStringLiteral("Exec"), words.join(u' '));
}

QByteArray DesktopEntry::ToText() const {
  QString text = QStringLiteral("[Desktop Entry]\n");
  for (const auto& [key, value] : lines_) text += key + u'=' + value + u'\n';
  return text.toUtf8();
}

bool DesktopEntry::WriteTo(const QString& path) const { return valid_ && WriteFileAtomically(path, ToText()); }
