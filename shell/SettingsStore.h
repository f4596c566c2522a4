// The settings file: escaped name/value lines kept in the installation
// folder, read once at the first access and written back only when changed.
//
// The file is UTF-8 text with CR LF line ends. A file that exists but cannot
// be written, or whose owner may not write it, counts as read-only: it is
// read, but saving over it fails, so it is never changed. Saving replaces the
// file atomically, so a failed save keeps the previous settings, and says
// why.
#pragma once

#include <QString>
#include <optional>

#include "SettingsList.h"

class QObject;

class SettingsStore {
 public:
  // Program file name and install folder default to the running program's;
  // the registry key path defaults to the program file name.
  SettingsStore();

  void SetProgramFileName(const QString& name) { programFileName_ = name; }
  const QString& ProgramFileName() const { return programFileName_; }
  // `folder` without a trailing separator.
  void SetInstallFolder(const QString& folder) { installFolder_ = folder; }
  const QString& InstallFolder() const { return installFolder_; }
  // Backslash-separated, for example "Korvane\ruvowf".
  void SetRegistryKeyPath(const QString& path) { registryKeyPath_ = path; }
  QString RegistryKeyPath() const { return registryKeyPath_ ? *registryKeyPath_ : programFileName_; }

  // The install folder joined with the program file name whose extension is
  // replaced by ".sys" (or which gets ".sys" when it has none).
  QString SettingsFilePath() const;

  // The stored value, or empty text when there is none.
  QString ReadSetting(const QString& name);
  // Stores `value`; an empty value removes the entry. Storing the value that
  // is already there changes nothing.
  void WriteSetting(const QString& name, const QString& value);
  void WriteIntSetting(const QString& name, int number);
  // The stored value; when there is none, stores `defaultValue` and returns it.
  QString ReadSettingOrDefault(const QString& name, const QString& defaultValue);
  // The stored value as an integer: optionally signed decimal, or "$" and
  // hexadecimal digits; `defaultValue` when nothing is stored. Throws
  // SettingConversionError, naming the file and the key, for any other text.
  int ReadIntSetting(const QString& name, int defaultValue);

  // The "checked" property of `item` under the name "@" + its object name,
  // as "1" or "0". Objects without that property are left alone.
  void SaveMenuChecked(const QObject& item);
  // Sets `item`'s "checked" property from its stored integer (non-zero is
  // checked); leaves it as it is when nothing or no integer is stored.
  void LoadMenuChecked(QObject& item);

  // Writes the file when the settings changed since it was read or last
  // written. True when nothing needed writing or the write succeeded; on
  // failure the file keeps its previous content, FlushError says why and a
  // later call tries again.
  bool Flush();
  // Why the last Flush failed, naming the file; empty after a success.
  const QString& FlushError() const { return flushError_; }
  // Whether changes could be saved now: saves them when there are any, and
  // otherwise looks at the file and its folder. Empty when they could;
  // else why not, naming the file.
  QString SaveProblem();

  bool Changed() const { return changed_; }

 private:
  SettingsList& List();

  QString programFileName_;
  QString installFolder_;
  std::optional<QString> registryKeyPath_;
  std::optional<SettingsList> list_;
  bool changed_ = false;
  QString flushError_;
};
