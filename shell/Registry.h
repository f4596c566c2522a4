// Text records shared between the program's runs and copies, and the few
// questions the program asks about the system's file types.
//
// A key of the user's branch, "Software\<organisation>\<application>[\...]",
// is a QSettings store for that organisation and application under
// $XDG_CONFIG_HOME; deeper key components become its groups and the empty
// value name selects the key's default value. Of the machine-wide branch
// only the file type of an extension is known: "SOFTWARE\Classes\<.ext>",
// default value, gives the MIME type shared-mime-info registers for the
// extension. Every other machine key reads as empty.
#pragma once

#include <QString>

// Text of the value; empty when the key or the value does not exist.
// Throws RegistryValueError when the value exists but is not text.
QString ReadMachineString(const QString& keyPath, const QString& valueName);
QString ReadUserString(const QString& keyPath, const QString& valueName);

// The program's own key, "Software\" + GetRegistryKeyPath(). Reading
// creates nothing; writing creates the key; deleting a missing value is no
// error. Failures are not reported.
QString ReadRegValue(const QString& valueName);
void WriteRegValue(const QString& valueName, const QString& text);
void DeleteRegValue(const QString& valueName);
