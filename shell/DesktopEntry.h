// A freedesktop desktop entry file: its one [Desktop Entry] group, written
// key by key in the order given, with values escaped for their type.
//
// Control characters other than tab, line feed and carriage return cannot
// be written in a desktop entry; a value holding one makes the entry
// invalid, and an invalid entry is never written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class DesktopEntry {
 public:
  // A string value, escaped ("\\", "\n", "\t", "\r", and "\s" for a leading space).
  void SetString(const QString& key, const QString& value);
  // A list value: each item escaped, ";" inside an item as "\;", and every
  // item followed by ";".
  void SetList(const QString& key, const QStringList& items);
  // The command line: `program` and each of `arguments` quoted so that they
  // reach the program as given, then the field code (for example "%f")
  // unquoted, when not empty.
  void SetExec(const QString& program, const QStringList& arguments, const QString& fieldCode);

  bool IsValid() const { return valid_; }
  QByteArray ToText() const;
  // False when the entry is invalid or the file cannot be written; an
  // existing file is replaced atomically.
  bool WriteTo(const QString& path) const;

  // One argument of an Exec value, before the string escaping: enclosed in
  // double quotes, with '"', '`', '$' and '\' escaped by a backslash, and
  // '%' doubled.
  static QString QuoteExecArgument(const QString& argument);

 private:
  // The value with the escapes of a string value; nullopt when it holds a
  // control character that has no escape.
  static std::optional<QString> EscapeString(const QString& value);
  void Set(const QString& key, const std::optional<QString>& escapedValue);

  std::vector<std::pair<QString, QString>> lines_;
  bool valid_ = true;
};
