// The program installs itself: a copy started anywhere but at the
// installation target offers the setup dialog instead of the main window;
// the installed copy deletes the setup program file when the user asked
// for that.
//
// The installation target is the program-files folder, the registry key
// path with "/" for "\", and the program file name:
// $XDG_DATA_HOME/Korvane/ruvowf/ruvowf. Paths are compared as the file
// system names them (symbolic links resolved, letter case significant).
#pragma once

#include <QString>
#include <functional>

#include "RunningProgram.h"

// Records in the program's own key.
inline constexpr char InstallerRecordName[] = "Installer";      // the setup program file
inline constexpr char PathRecordName[] = "Path";                // the installed program file
inline constexpr char DeleteSetupRecordName[] = "DeleteSetup";  // "1" or "0"

QString InstallationFolder();
QString InstallationTarget();

// A copy installed by the system's package manager is installed already:
// the package puts the marker "share/ruvowf/package-managed" beside the
// "bin" folder of the program (/usr/share/ruvowf/package-managed for
// /usr/bin/ruvowf). Such a copy never offers the setup dialog and keeps its
// settings in ConfigurationFolder(), since the user cannot write beside it.
QString PackageMarkerPath(const QString& programPath);
bool IsPackageManaged(const QString& programPath = RunningProgramPath());
// $XDG_CONFIG_HOME with the registry key path: ~/.config/Korvane/ruvowf.
QString ConfigurationFolder();

// Copies the program file `source` to `target`, creating the target's
// folder. The copy is written under a temporary name next to the target,
// takes the source's execute bits and then replaces the target in one
// rename, so a failed copy leaves the former target (if any) as it was and
// no partial file behind. On failure errno tells why.
bool CopyProgramFile(const QString& source, const QString& target);

// Set when the setup dialog finished SETUP.
extern bool SetupCompleted;
// Set by CheckInstallation for a packaged copy.
extern bool PackageManaged;

// Shows the setup dialog for installing `programPath` and returns when it
// has closed. Empty until the dialog's unit installs it
// (InstallRunInstallerHook in rvfInstall.h).
extern std::function<void(const QString& programPath)> RunInstaller;

// Run once at start-up, after the settings store has its program file name
// and registry key path and before any window exists. A packaged copy gets
// ConfigurationFolder() (created when missing) as its settings folder and
// start-up goes on. Any other copy gives the settings store the
// installation folder, then:
// - at the installation target: deletes the setup program file when SETUP
//   asked for that, forgetting it once it is gone (a deletion that fails is
//   tried again at the next start); returns true, start-up goes on;
// - anywhere else: runs RunInstaller for `runningProgramPath`; when SETUP
//   completed, calls
//   `releaseInstanceLock` and starts the installed copy as a detached
//   process; returns false, and the process ends with exit code 0.
bool CheckInstallation(const std::function<void()>& releaseInstanceLock,
                       const QString& runningProgramPath = RunningProgramPath());
