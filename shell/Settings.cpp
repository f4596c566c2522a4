/*
 * Gives the program one shared SettingsStore through plain functions that forward to it. The first
 * call builds the store, but the file is read only when a setting is first read or written. The
 * program file name and the install folder decide the file's path, so they must be set before that
 * access. Changes stay in memory until a flush, the last of which runs at process end.
 */
#include "Settings.h"

#include "SettingsStore.h"

namespace {

// Saves what changed when the process ends, even when the program ends
// without reaching the end of main normally (the installer hand-over).
struct ProcessSettingsHolder {
  SettingsStore store;
  // The body runs before the member is destroyed, so Flush still has its lines; after a successful
  // FlushSettings with no later change it writes nothing.
  ~ProcessSettingsHolder() { store.Flush(); }
};

}  // namespace

SettingsStore& ProcessSettings() {
  static ProcessSettingsHolder holder;
  return holder.store;
}

void SetProgramFileName(const QString& name) { ProcessSettings().SetProgramFileName(name); }
QString GetProgramFileName() { return ProcessSettings().ProgramFileName(); }
void SetInstallFolder(const QString& folder) { ProcessSettings().SetInstallFolder(folder); }
QString GetInstallFolder() { return ProcessSettings().InstallFolder(); }
void SetRegistryKeyPath(const QString& path) { ProcessSettings().SetRegistryKeyPath(path); }
QString GetRegistryKeyPath() { return ProcessSettings().RegistryKeyPath(); }
QString SettingsFilePath() { return ProcessSettings().SettingsFilePath(); }

QString ReadSetting(const QString& name) { return ProcessSettings().ReadSetting(name); }
void WriteSetting(const QString& name, const QString& value) { ProcessSettings().WriteSetting(name, value); }
void WriteIntSetting(const QString& name, int number) { ProcessSettings().WriteIntSetting(name, number); }
QString ReadSettingOrDefault(const QString& name, const QString& defaultValue) {
  return ProcessSettings().ReadSettingOrDefault(name, defaultValue);
}
int ReadIntSetting(const QString& name, int defaultValue) {
  return ProcessSettings().ReadIntSetting(name, defaultValue);
}
void SaveMenuChecked(const QObject& item) { ProcessSettings().SaveMenuChecked(item); }
void LoadMenuChecked(QObject& item) { ProcessSettings().LoadMenuChecked(item); }
bool FlushSettings() { return ProcessSettings().Flush(); }
QString SettingsFlushError() { return ProcessSettings().FlushError(); }
QString SettingsSaveProblem() { return ProcessSettings().SaveProblem(); }
