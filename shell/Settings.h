// The process-wide settings store: configured once at start-up, read at the
// first access, and written at process end when anything changed. Main
// thread only.
#pragma once

#include <QString>

class QObject;
class SettingsStore;

// The one store of the process. Its destruction at process end saves the
// settings when they changed; the outcome is not reported.
SettingsStore& ProcessSettings();

void SetProgramFileName(const QString& name);
QString GetProgramFileName();
void SetInstallFolder(const QString& folder);
QString GetInstallFolder();
void SetRegistryKeyPath(const QString& path);
QString GetRegistryKeyPath();
QString SettingsFilePath();

QString ReadSetting(const QString& name);
void WriteSetting(const QString& name, const QString& value);
void WriteIntSetting(const QString& name, int number);
QString ReadSettingOrDefault(const QString& name, const QString& defaultValue);
// Throws SettingConversionError when the stored text is not an integer.
int ReadIntSetting(const QString& name, int defaultValue);
// `item` is a checkable object such as a QAction, named by its object name.
void SaveMenuChecked(const QObject& item);
void LoadMenuChecked(QObject& item);
bool FlushSettings();
// Why the last FlushSettings failed, naming the file; empty after a success.
QString SettingsFlushError();
// Empty when the settings could be saved now; else why not (see
// SettingsStore::SaveProblem).
QString SettingsSaveProblem();
