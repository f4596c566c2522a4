// The lines of the settings file, each "escaped name=escaped value".
//
// Lines are kept in file order; a line without "=" stays as it is but never
// matches a name. Names match ignoring letter case and the first match wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SettingsList {
 public:
  // CR, LF and CR LF each end a line; a final line break does not start
  // another. A NUL byte ends the value of its line, nothing else: the lines
  // after it are read, and the line is kept whole.
  static SettingsList FromText(std::string_view text);

  // Every line, the last included, followed by CR LF.
  std::string ToText() const;

  // The escaped value stored under the escaped name; empty when absent.
  std::string Value(std::string_view escapedName) const;

  // Stores the escaped value under the escaped name: rewrites the first
  // matching line (with the name spelled as given), appends a new line, or
  // removes the line when the value is empty. Returns false, changing
  // nothing, when the stored value already equals `escapedValue` byte for
  // byte.
  bool Store(std::string_view escapedName, std::string_view escapedValue);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Index of the first line whose name matches, or lines_.size().
  std::size_t Find(std::string_view escapedName) const;
  // The value part of line `index`; empty for lines_.size().
  std::string_view ValueAt(std::size_t index) const;

  std::vector<std::string> lines_;
};
