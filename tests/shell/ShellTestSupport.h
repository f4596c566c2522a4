// Files for the shell tests, and reading back what the desktop integration
// writes the way a desktop environment reads it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Creates the file and any missing folders above it.
bool WriteAll(const QString& path, const QByteArray& content);

// The raw value of `key` in the [Desktop Entry] group; nullopt when absent.
std::optional<QString> DesktopEntryValue(const QString& path, const QString& key);

// A string value with its escapes undone.
QString UnescapeDesktopString(const QString& raw);

// The argument list a launcher builds from a raw Exec value: string escapes
// undone, then split by the quoting rules; "%%" gives "%" and field codes
// such as "%f" stay as they are. nullopt for a value those rules reject.
std::optional<QStringList> ParseExec(const QString& raw);

// desktop-file-validate's verdict: empty when the file is valid, its
// complaints otherwise.
QString ValidateDesktopFile(const QString& path);
