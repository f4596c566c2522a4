/*
 * Keeps one translator for the whole program, so the object installed is the one later removed,
 * and takes it out before loading another language into it.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

QTranslator& Translator() {
  static QTranslator translator;
  return translator;
}

}  // namespace

void RemoveTranslation() { QCoreApplication::removeTranslator(&Translator()); }

QString InstallTranslation(const QStringList& uiLanguages) {
  QTranslator& translator = Translator();
  RemoveTranslation();
  // Only the first language counts: "ja-JP" gives "ja", an empty list "en".
  const QString language = !uiLanguages.isEmpty() && uiLanguages.constFirst().startsWith(QStringLiteral("ja"))
                               ? QStringLiteral("ja")
                               : QStringLiteral("en");
  if (translator.load(QStringLiteral(":/translations/ruvowf_") + language + QStringLiteral(".qm"))) {
    QCoreApplication::installTranslator(&translator);
  }
  return language;
}
