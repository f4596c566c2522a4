// The program's place on the desktop: an "open with" entry for a file type,
// offered by file managers for files of that type, and an entry in the
// applications menu. Both are desktop entry files in the user's
// applications folder; records of them are kept in the program's own key
// ("Reg_MACHINE" and "ShortCut").
#pragma once

#include <QString>
#include <QStringList>

enum class SpecialFolder {
  ProgramFiles,  // where programs are installed: $XDG_DATA_HOME
  Programs,      // the applications menu: $XDG_DATA_HOME/applications
};

QString GetSpecialFolder(SpecialFolder folder);

// Every MIME type of a sound file the program opens.
QStringList SoundMimeTypes();
// The name file managers show for the right-click verb, in the user's
// language: "Open with Ruvo for Wave File".
QString ShellVerbDisplayName();

// When `extension` (".wav") has a MIME type, writes the hidden desktop entry
// "<verb>.desktop", named ShellVerbDisplayName(), that opens a file of that
// type with `programPath`, adds it
// to the type's added associations in mimeapps.list and records the entry's
// path in "Reg_MACHINE". Nothing is recorded unless the entry and its
// association were both written; a half-done registration is undone.
// Returns whether the verb is now registered.
bool RegisterShellVerb(const QString& extension, const QString& programPath, const QString& verb);

// Removes the entry recorded in "Reg_MACHINE" and its associations, then the
// record. Only a desktop entry in the applications folder is deleted; any
// other recorded path is forgotten without touching the file. Returns false
// when the entry or its association could not be removed; the record then
// stays, so that the removal can be tried again.
bool UnregisterShellVerb();

// Writes "<name>.desktop" in `folder` (a leading separator is optional; empty
// for none) below the applications folder, starting `target` with
// `arguments` and the opened file, offered for every sound file type, and
// records its path in "ShortCut".
// Returns false, recording nothing, when the entry cannot be written.
bool CreateStartMenuShortcut(const QString& folder, const QString& name, const QString& target,
                             const QStringList& arguments);
