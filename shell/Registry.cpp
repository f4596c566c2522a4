/*
 * Maps registry-style key paths and value names onto QSettings stores and the shared MIME
 * database. User keys go through OpenUserKey, which opens a store for the call and gives null for
 * a path it does not serve; reads then return empty text and writes do nothing. The functions for
 * the program's own key build its path anew on each call from GetRegistryKeyPath, so that path
 * must be set before they are used.
 */
#include "Registry.h"

#include <QMimeDatabase>
#include <QSettings>
#include <QStringList>
#include <memory>

#include "RegistryValueError.h"
#include "Settings.h"

namespace {

const QString kKeySeparator = QStringLiteral("\\");

// The QSettings entry name of a value; the default value gets a name no
// ordinary value has.
QString EntryName(const QString& valueName) { return valueName.isEmpty() ? QStringLiteral("@") : valueName; }

// The store behind a key of the user's branch, positioned at its group;
// null for keys outside "Software\<organisation>".
std::unique_ptr<QSettings> OpenUserKey(const QString& keyPath) {
  QStringList parts = keyPath.split(kKeySeparator, Qt::SkipEmptyParts);
  if (parts.size() < 2 || parts.front().compare(QStringLiteral("Software"), Qt::CaseInsensitive) != 0) return nullptr;
  const QString organisation = parts.at(1);
  // With two parts, as in "Software\Org", the application stays empty and QSettings uses the
  // organisation's own store.
  const QString application = parts.size() > 2 ? parts.at(2) : QString();
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
  if (parts.size() > 3) settings->beginGroup(parts.mid(3).join(u'/'));
  return settings;
}

QString ProgramKeyPath() { return QStringLiteral("Software\\") + GetRegistryKeyPath(); }

}  // namespace

QString ReadMachineString(const QString& keyPath, const QString& valueName) {
  const QString classesPrefix = QStringLiteral("SOFTWARE\\Classes\\.");
  if (!valueName.isEmpty() || !keyPath.startsWith(classesPrefix, Qt::CaseInsensitive)) return {};
  // Stepping back one character keeps the dot: "SOFTWARE\Classes\.wav" gives ".wav".
  const QString extension = keyPath.mid(classesPrefix.size() - 1);
  if (extension.size() < 2 || extension.contains(kKeySeparator)) return {};
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + extension, QMimeDatabase::MatchExtension);
  // The database answers an unknown extension with its default type, which counts here as no type.
  return type.isDefault() ? QString() : type.name();
}

QString ReadUserString(const QString& keyPath, const QString& valueName) {
  const std::unique_ptr<QSettings> key = OpenUserKey(keyPath);
  if (!key) return {};
  const QVariant value = key->value(EntryName(valueName));
  if (!value.isValid()) return {};
  // An unquoted "a, b" in the store's file reads back as a string list, which toString would
  // silently turn into empty text.
  if (value.typeId() != QMetaType::QString) throw RegistryValueError(valueName.toStdString());
  return value.toString();
}

QString ReadRegValue(const QString& valueName) { return ReadUserString(ProgramKeyPath(), valueName); }

void WriteRegValue(const QString& valueName, const QString& text) {
  const std::unique_ptr<QSettings> key = OpenUserKey(ProgramKeyPath());
  if (!key) return;
  key->setValue(EntryName(valueName), text);
  key->sync();
}

void DeleteRegValue(const QString& valueName) {
  const std::unique_ptr<QSettings> key = OpenUserKey(ProgramKeyPath());
  if (!key || !key->contains(EntryName(valueName))) return;
  key->remove(EntryName(valueName));
  key->sync();
}
