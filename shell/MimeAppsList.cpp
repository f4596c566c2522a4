/*
 * Edits one group of a MIME associations file as a list of text lines, so lines that need no edit
 * keep their order and wording. Load and FromText split the text, AddAssociation and
 * RemoveAssociation find the group afresh on each call and change single lines in it, and ToText
 * joins the lines again. Both edits set changed_ only when a line is added, rewritten or removed.
 */
#include "MimeAppsList.h"

#include <QFile>
#include <QStringList>

namespace {

const QString kAddedGroup = QStringLiteral("[Added Associations]");

bool IsGroupHeader(const QString& line) {
  const QString trimmed = line.trimmed();
  return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

// Key and value of a "key=value" line; nullopt for comments, blank lines and
// anything else.
struct Entry {
  QString key;
  QStringList values;
};
std::optional<Entry> ParseEntry(const QString& line) {
  if (line.trimmed().startsWith(u'#')) return std::nullopt;
  const qsizetype equals = line.indexOf(u'=');
  // Catches a line without "=" (-1) and one with an empty key (0).
  if (equals <= 0) return std::nullopt;
  // Empty parts are dropped, so "a;;b;" gives a and b, and EntryLine would write them back as
  // "a;b;".
  return Entry{line.left(equals).trimmed(), line.mid(equals + 1).trimmed().split(u';', Qt::SkipEmptyParts)};
}

QString EntryLine(const QString& key, const QStringList& values) { return key + u'=' + values.join(u';') + u';'; }

}  // namespace

std::optional<MimeAppsList> MimeAppsList::Load(const QString& path) {
  QFile file(path);
  // A missing file counts as an empty list; nullopt is kept for a file that exists but cannot be
  // read.
  if (!file.exists()) return MimeAppsList();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return FromText(text);
}

MimeAppsList MimeAppsList::FromText(const QByteArray& text) {
  MimeAppsList list;
  if (text.isEmpty()) return list;
  QStringList lines = QString::fromUtf8(text).split(u'\n');
  // Text ending in a line feed splits into one empty last part, which ToText would otherwise write
  // out as an extra blank line.
  if (lines.back().isEmpty()) lines.removeLast();
  list.lines_.assign(lines.begin(), lines.end());
  return list;
}

QByteArray MimeAppsList::ToText() const {
  QString text;
  for (const QString& line : lines_) text += line + u'\n';
  return text.toUtf8();
}

std::optional<MimeAppsList::GroupRange> MimeAppsList::FindAddedGroup() const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].trimmed() != kAddedGroup) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !IsGroupHeader(lines_[end])) ++end;
    return GroupRange{i + 1, end};
  }
  return std::nullopt;
}

void MimeAppsList::AddAssociation(const QString& mimeType, const QString& desktopId) {
  std::optional<GroupRange> group = FindAddedGroup();
  if (!group) {
    if (!lines_.empty() && !lines_.back().trimmed().isEmpty()) lines_.emplace_back();
    lines_.push_back(kAddedGroup);
    // An empty range past the header: the search below finds nothing and the new entry goes right
    // after the header.
    group = GroupRange{lines_.size(), lines_.size()};
  }
  for (std::size_t i = group->begin; i < group->end; ++i) {
    std::optional<Entry> entry = ParseEntry(lines_[i]);
    // MIME type names are not case-sensitive.
    if (!entry || entry->key.compare(mimeType, Qt::CaseInsensitive) != 0) continue;
    if (entry->values.contains(desktopId)) return;
    entry->values += desktopId;
    lines_[i] = EntryLine(entry->key, entry->values);
    changed_ = true;
    return;
  }
  // After the group's last line that is not blank, so that the blank line
  // before the next group stays where it is.
  std::size_t insertAt = group->end;
  while (insertAt > group->begin && lines_[insertAt - 1].trimmed().isEmpty()) --insertAt;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), EntryLine(mimeType, {desktopId}));
  changed_ = true;
}

void MimeAppsList::RemoveAssociation(const QString& desktopId) {
  const std::optional<GroupRange> group = FindAddedGroup();
  if (!group) return;
  std::size_t end = group->end;
  // Erasing moves the next line to i, so i then stays and end shrinks; otherwise a line would be
  // skipped.
  for (std::size_t i = group->begin; i < end;) {
    std::optional<Entry> entry = ParseEntry(lines_[i]);
    if (!entry || entry->values.removeAll(desktopId) == 0) {
      ++i;
      continue;
    }
    changed_ = true;
    if (entry->values.isEmpty()) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      --end;
    } else {
      lines_[i] = EntryLine(entry->key, entry->values);
      ++i;
    }
  }
}
