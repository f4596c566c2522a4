// Replacing a file so that a crash, a full disk or a failed write never
// leaves it half written: the new content goes to a temporary file in the
// same folder, which then takes the old file's place in one rename.
#pragma once

#include <QByteArray>
#include <QString>

// True when `path` holds exactly `content` afterwards. On failure the old
// file (if any) is left as it was, no temporary file remains and `error`,
// when given, gets the system's reason. The folder must exist.
bool WriteFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);
