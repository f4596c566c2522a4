/*
 * Makes the program known to the desktop by writing .desktop entries below the user's applications
 * folder. RegisterShellVerb writes an entry, adds it to mimeapps.list for one file type and then
 * records the entry's path through WriteRegValue; UnregisterShellVerb starts from that record and
 * undoes the steps. CreateStartMenuShortcut writes a visible launcher and records its path under
 * another name. In both cases the record comes last, so a failed step leaves no new record.
 */
#include "ShellIntegration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

#include "AtomicFile.h"
#include "DesktopEntry.h"
#include "MimeAppsList.h"
#include "Registry.h"
#include "SoundFileTypes.h"
#include "rvfConst.h"

namespace {

const QString kVerbRecord = QStringLiteral("Reg_MACHINE");
const QString kShortcutRecord = QStringLiteral("ShortCut");

QString FileTypeOf(const QString& extension) {
  // The extension must bring its dot: ".wav" can be looked up, while "wav" gives empty text and so
  // no registration.
  return ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\") + extension, QString());
}

QString MimeAppsListPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

// Adds or removes an association; false when mimeapps.list cannot be read
// or written.
template <typename Change>
bool ChangeMimeApps(Change change) {
  const QString path = MimeAppsListPath();
  std::optional<MimeAppsList> list = MimeAppsList::Load(path);
  if (!list) return false;
  change(*list);
  // Without a change nothing is written, so removing an association from a missing list does not
  // create the file.
  if (!list->Changed()) return true;
  return QDir().mkpath(QFileInfo(path).path()) && WriteFileAtomically(path, list->ToText());
}

// The desktop file ID of an entry below the applications folder: its
// relative path with "/" replaced by "-"; empty for any other file.
QString DesktopIdOf(const QString& entryPath) {
  // The closing slash keeps a sibling folder such as "applications-old" from matching.
  const QString programs = GetSpecialFolder(SpecialFolder::Programs) + u'/';
  // Cleaning resolves ".." first, so a path that climbs out of the folder gets no ID. An entry
  // "Music/player.desktop" below the folder gets "Music-player.desktop".
  const QString cleaned = QDir::cleanPath(entryPath);
  if (!cleaned.startsWith(programs) || !cleaned.endsWith(QStringLiteral(".desktop"))) return {};
  return cleaned.mid(programs.size()).replace(u'/', u'-');
}

bool RemoveFileIfPresent(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

}  // namespace

QStringList SoundMimeTypes() {
  QStringList types;
  ForEachSoundMimeType([&types](std::string_view type) {
    // A string_view need not end in NUL, so its length is passed along.
    types.append(QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())));
  });
  return types;
}

QString ShellVerbDisplayName() {
  return QCoreApplication::translate("ShellIntegration", "Open with %1").arg(QString::fromUtf8(ProductName));
}

QString GetSpecialFolder(SpecialFolder folder) {
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  // DesktopIdOf compares this text with a cleaned path, so it has to be cleaned as well.
  data = QDir::cleanPath(data);
  switch (folder) {
    case SpecialFolder::ProgramFiles:
      return data;
    case SpecialFolder::Programs:
      return data + QStringLiteral("/applications");
  }
  return {};
}

bool RegisterShellVerb(const QString& extension, const QString& programPath, const QString& verb) {
  const QString fileType = FileTypeOf(extension);
  if (fileType.isEmpty()) return false;
  const QString folder = GetSpecialFolder(SpecialFolder::Programs);
  const QString entryPath = folder + u'/' + verb + QStringLiteral(".desktop");
  // The ID is worked out before anything is written, so a verb that leads out of the applications
  // folder, such as "../x", is refused without leaving a file.
  const QString desktopId = DesktopIdOf(entryPath);
  if (desktopId.isEmpty()) return false;

  DesktopEntry entry;
  entry.SetString(QStringLiteral("Type"), QStringLiteral("Application"));
  // The verb names the file; people read the phrase.
  entry.SetString(QStringLiteral("Name"), ShellVerbDisplayName());
  entry.SetExec(programPath, {}, QStringLiteral("%f"));
  entry.SetList(QStringLiteral("MimeType"), {fileType});
  // Hidden from menus, the entry is still offered for opening files of its type.
  entry.SetString(QStringLiteral("NoDisplay"), QStringLiteral("true"));
  // This must be asked before WriteTo, which creates the file and would make the answer true every
  // time.
  const bool registeredBefore = QFileInfo::exists(entryPath);
  if (!QDir().mkpath(folder) || !entry.WriteTo(entryPath)) return false;
  if (!ChangeMimeApps([&](MimeAppsList& list) { list.AddAssociation(fileType, desktopId); })) {
    // An entry of an earlier registration stays: its record still names it.
    if (!registeredBefore) QFile::remove(entryPath);
    return false;
  }
  WriteRegValue(kVerbRecord, entryPath);
  return true;
}

bool UnregisterShellVerb() {
  const QString entryPath = ReadRegValue(kVerbRecord);
  if (entryPath.isEmpty()) return true;
  const QString desktopId = DesktopIdOf(entryPath);
  // A recorded path outside the applications folder is not touched; only its record is dropped.
  if (!desktopId.isEmpty()) {
    // The record goes last, so after a failure a later call finds the path again and repeats the
    // steps; those already done count as successes.
    if (!ChangeMimeApps([&](MimeAppsList& list) { list.RemoveAssociation(desktopId); })) return false;
    if (!RemoveFileIfPresent(entryPath)) return false;
  }
  DeleteRegValue(kVerbRecord);
  return true;
}

bool CreateStartMenuShortcut(const QString& folder, const QString& name, const QString& target,
                             const QStringList& arguments) {
  // "\Music\Tools" becomes "/Music/Tools" and then "Music/Tools"; an empty folder puts the
  // launcher directly into the applications folder.
  QString subfolder = QString(folder).replace(u'\\', u'/');
  while (subfolder.startsWith(u'/')) subfolder.remove(0, 1);
  QString linkFolder = GetSpecialFolder(SpecialFolder::Programs);
  if (!subfolder.isEmpty()) linkFolder += u'/' + subfolder;
  const QString linkPath = linkFolder + u'/' + name + QStringLiteral(".desktop");

  DesktopEntry entry;
  entry.SetString(QStringLiteral("Type"), QStringLiteral("Application"));
  // People see the product name; the name argument only names the file.
  entry.SetString(QStringLiteral("Name"), QString::fromUtf8(ProductName));
  entry.SetExec(target, arguments, QStringLiteral("%f"));
  entry.SetString(QStringLiteral("Path"), QFileInfo(target).path());
  entry.SetList(QStringLiteral("Categories"), {QStringLiteral("AudioVideo"), QStringLiteral("Audio")});
  // Listing the types here offers the launcher for sound files without a change to mimeapps.list.
  entry.SetList(QStringLiteral("MimeType"), SoundMimeTypes());
  if (!QDir().mkpath(linkFolder) || !entry.WriteTo(linkPath)) return false;
  WriteRegValue(kShortcutRecord, linkPath);
  return true;
}
