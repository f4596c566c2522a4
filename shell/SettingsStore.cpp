/*
 * Keeps the settings in memory as a list of escaped lines and moves them between that list and the
 * file. Names and values are escaped on the way in, and values unescaped on the way out. List
 * reads the file once, on first use; writes touch only the list and raise changed_, and Flush
 * saves the list and lowers the flag. Typed and menu settings are stored as plain text through the
 * same two calls, ReadSetting and WriteSetting.
 */
#include "SettingsStore.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QVariant>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "AtomicFile.h"
#include "RunningProgram.h"
#include "SettingConversionError.h"
#include "TextUtilities.h"

namespace {

std::string Escaped(const QString& text) { return EscapeText(text.toUtf8().toStdString()); }

// Decimal digits with an optional sign, in the range of int; or "$" and
// hexadecimal digits giving a 32-bit pattern, so "$FFFFFFFF" is -1.
std::optional<int> ParseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '$') {
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Checking after each digit keeps the 64-bit value from overflowing however long the text
      // is, while leading zeros stay allowed.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The negative limit is one larger, so "-2147483648" is accepted and "2147483648" is not; the
  // sign is applied while the value is still 64 bits wide.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

// A file the user may not write, or whose owner may not (as the read-only
// attribute elsewhere, this holds even for a user who could override it).
bool IsReadOnly(const QFileInfo& info) {
  return !info.isWritable() || !info.permissions().testFlag(QFileDevice::WriteOwner);
}

QString WithSysExtension(const QString& fileName) {
  // Only the last extension is replaced: "player.bin" gives "player.sys", "a.b.c" gives "a.b.sys"
  // and "player" gives "player.sys".
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".sys");
}

// Items with the same object name share one setting, so names must be unique among saved items.
QString MenuSettingName(const QObject& item) { return u'@' + item.objectName(); }

}  // namespace

SettingsStore::SettingsStore() {
  // registryKeyPath_ stays unset here, so that RegistryKeyPath follows a later change of the
  // program file name.
  const QFileInfo program(RunningProgramPath());
  programFileName_ = program.fileName();
  installFolder_ = program.absolutePath();
}

QString SettingsStore::SettingsFilePath() const { return installFolder_ + u'/' + WithSysExtension(programFileName_); }

SettingsList& SettingsStore::List() {
  if (list_) return *list_;
  // The list exists from here on, so a missing file counts as an empty list and is not looked for
  // again.
  list_.emplace();
  const QFileInfo info(SettingsFilePath());
  if (!info.exists()) return *list_;
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return *list_;
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) return *list_;
  *list_ = SettingsList::FromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  return *list_;
}

QString SettingsStore::ReadSetting(const QString& name) {
  return QString::fromStdString(UnescapeText(List().Value(Escaped(name))));
}

void SettingsStore::WriteSetting(const QString& name, const QString& value) {
  // The flag is only raised here: changing "1" to "2" and back to "1" still leaves a save pending.
  if (List().Store(Escaped(name), Escaped(value))) changed_ = true;
}

void SettingsStore::WriteIntSetting(const QString& name, int number) { WriteSetting(name, QString::number(number)); }

QString SettingsStore::ReadSettingOrDefault(const QString& name, const QString& defaultValue) {
  const QString value = ReadSetting(name);
  if (!value.isEmpty()) return value;
  // The default becomes a pending change and reaches the file with the next save; an empty default
  // stores nothing.
  WriteSetting(name, defaultValue);
  return defaultValue;
}

int SettingsStore::ReadIntSetting(const QString& name, int defaultValue) {
  const std::string text = ReadSetting(name).toStdString();
  // Unlike ReadSettingOrDefault, this does not store the default, so the file gains no line.
  if (text.empty()) return defaultValue;
  const std::optional<int> number = ParseInteger(text);
  if (!number) throw SettingConversionError(text, name.toStdString(), SettingsFilePath().toStdString());
  return *number;
}

void SettingsStore::SaveMenuChecked(const QObject& item) {
  const QVariant checked = item.property("checked");
  if (!checked.isValid()) return;
  WriteSetting(MenuSettingName(item), checked.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::LoadMenuChecked(QObject& item) {
  // setProperty would create a dynamic property on an object that does not declare "checked", so
  // such objects are turned away first.
  if (item.metaObject()->indexOfProperty("checked") < 0) return;
  // Calling ParseInteger directly, not ReadIntSetting, makes bad text leave the item alone instead
  // of throwing.
  const std::optional<int> number = ParseInteger(ReadSetting(MenuSettingName(item)).toStdString());
  if (number) item.setProperty("checked", *number != 0);
}

QString SettingsStore::SaveProblem() {
  // With changes pending, the real save is the test, so asking can write the file and clear
  // changed_.
  if (changed_ && list_) return Flush() ? QString() : flushError_;
  const QFileInfo info(SettingsFilePath());
  if (info.exists() && IsReadOnly(info)) return info.filePath() + QStringLiteral(": the file is read-only");
  // A file that does not exist yet has no permissions to look at; the folder must allow creating
  // it, and a missing folder fails here too.
  if (!info.exists() && ::access(QFile::encodeName(installFolder_).constData(), W_OK) != 0) {
    return info.filePath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  }
  return {};
}

bool SettingsStore::Flush() {
  flushError_.clear();
  if (!changed_ || !list_) return true;
  const QFileInfo info(SettingsFilePath());
  QString reason = QStringLiteral("the file is read-only");
  // An atomic replacement goes by the folder's permissions, so the file's own must be tested
  // before it.
  if (info.exists() && IsReadOnly(info)) {
    flushError_ = info.filePath() + QStringLiteral(": ") + reason;
    return false;
  }
  const std::string text = list_->ToText();
  if (!WriteFileAtomically(info.filePath(), QByteArray(text.data(), static_cast<qsizetype>(text.size())), &reason)) {
    flushError_ = info.filePath() + QStringLiteral(": ") + reason;
    return false;
  }
  changed_ = false;
  return true;
}
