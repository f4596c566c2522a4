#include "SettingsList.h"

#include <QByteArrayView>
#include <QString>

namespace {

bool SameName(std::string_view a, std::string_view b) {
  const QByteArrayView aBytes(a.data(), static_cast<qsizetype>(a.size()));
  const QByteArrayView bBytes(b.data(), static_cast<qsizetype>(b.size()));
  // UTF-8 names compare as text, folding the case of every letter. Other
  // bytes (a file from another system) would all decode to the same
  // replacement character, so they must match exactly; only ASCII letters
  // then fold.
  if (aBytes.isValidUtf8() && bBytes.isValidUtf8()) {
    return QString::fromUtf8(aBytes).compare(QString::fromUtf8(bBytes), Qt::CaseInsensitive) == 0;
  }
  return aBytes.compare(bBytes, Qt::CaseInsensitive) == 0;
}

}  // namespace

SettingsList SettingsList::FromText(std::string_view text) {
  SettingsList list;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      list.lines_.emplace_back(text.substr(start));
      break;
    }
    list.lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return list;
}

std::string SettingsList::ToText() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::size_t SettingsList::Find(std::string_view escapedName) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && SameName(line.substr(0, equals), escapedName)) return i;
  }
  return lines_.size();
}

std::string_view SettingsList::ValueAt(std::size_t index) const {
  if (index == lines_.size()) return {};
  const std::string_view line = lines_[index];
  // A NUL ends the value as text ends there; the line keeps its bytes, so
  // saving writes it back as it was.
  const std::string_view value = line.substr(line.find('=') + 1);
  return value.substr(0, value.find('\0'));
}

std::string SettingsList::Value(std::string_view escapedName) const { return std::string(ValueAt(Find(escapedName))); }

bool SettingsList::Store(std::string_view escapedName, std::string_view escapedValue) {
  const std::size_t index = Find(escapedName);
  const bool present = index < lines_.size();
  if (escapedValue == ValueAt(index)) return false;
  if (escapedValue.empty()) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }
  std::string line;
  line.reserve(escapedName.size() + 1 + escapedValue.size());
  line.append(escapedName).append("=").append(escapedValue);
  if (present) {
    lines_[index] = std::move(line);
  } else {
    lines_.push_back(std::move(line));
  }
  return true;
}
