// The user's mimeapps.list: which applications are offered for which file
// types. Only the "Added Associations" group is changed; every other line,
// comments and unknown groups included, is kept as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class MimeAppsList {
 public:
  // A missing file gives an empty list; a file that exists but cannot be
  // read gives nullopt, so that it is never overwritten.
  static std::optional<MimeAppsList> Load(const QString& path);
  static MimeAppsList FromText(const QByteArray& text);

  // Adds `desktopId` to the applications added for `mimeType` unless it is
  // there already.
  void AddAssociation(const QString& mimeType, const QString& desktopId);
  // Removes `desktopId` from every type's added applications; a type left
  // without any loses its line.
  void RemoveAssociation(const QString& desktopId);

  bool Changed() const { return changed_; }
  QByteArray ToText() const;

 private:
  struct GroupRange {
    std::size_t begin;  // first line after the group header
    std::size_t end;    // the next group's header, or the end
  };
  std::optional<GroupRange> FindAddedGroup() const;

  std::vector<QString> lines_;
  bool changed_ = false;
};
