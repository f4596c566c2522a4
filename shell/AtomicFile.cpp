#include "AtomicFile.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString& path, const QByteArray& content, QString* error) {
  QSaveFile file(path);
  const auto failed = [&] {
    if (error) *error = file.errorString();
    return false;
  };
  // Writing in place would lose the old content on a failed write.
  file.setDirectWriteFallback(false);
  // Unbuffered, so that a short write (full disk, file size limit) shows in
  // write()'s count: a buffered QSaveFile can lose that error on its flush
  // and commit a truncated file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed();
  if (file.write(content) != content.size()) {
    failed();
    file.cancelWriting();
    file.commit();
    return false;
  }
  return file.commit() || failed();
}
