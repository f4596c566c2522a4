// The mimeapps.list reader and its edits on arbitrary bytes.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "MimeAppsList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  MimeAppsList list = MimeAppsList::FromText(text);
  list.AddAssociation(QStringLiteral("audio/x-wav"), QStringLiteral("ruvowf.desktop"));
  const QByteArray added = list.ToText();
  // Adding what is there already changes nothing.
  MimeAppsList again = MimeAppsList::FromText(added);
  again.AddAssociation(QStringLiteral("audio/x-wav"), QStringLiteral("ruvowf.desktop"));
  FUZZ_CHECK(!again.Changed());
  again.RemoveAssociation(QStringLiteral("ruvowf.desktop"));
  again.ToText();
  return 0;
}
