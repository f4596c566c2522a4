// Which language the window speaks. Its texts are written in the code as the
// program has always shown them (the skinned window's in Japanese); under a
// Japanese locale they stay exactly so, only texts the window did not show
// before get Japanese words, and under any other locale an English
// translation replaces them all. LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// choose, as for any program. The command-line tool is not translated.
#pragma once

#include <QString>
#include <QStringList>

// Installs the translation for the first of `uiLanguages` (as
// QLocale::uiLanguages gives them) in the application, replacing one
// installed before; returns "ja" or "en", the language chosen.
QString InstallTranslation(const QStringList& uiLanguages);

// Takes the translation out again: the texts as the code has them.
void RemoveTranslation();
