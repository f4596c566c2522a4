/*
 * Keeps control characters in file names from reaching the output raw. PrintableName decides
 * whether a name needs quoting and builds the quoted form; WithPrintableName swaps that form into
 * a finished text.
 */
#include "PrintableName.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20, so UTF-8
  // names would be quoted.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), IsControl)) return std::string(name);
  std::string quoted = "$'";
  for (const char c : name) {
    switch (c) {
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\r':
        quoted += "\\r";
        break;
      // Inside $'...' a bare quote would end the string and a bare backslash would start an
      // escape.
      case '\\':
      case '\'':
        quoted += '\\';
        quoted += c;
        break;
      default:
        if (IsControl(c)) {
          // Always two digits: bash reads at most two after \x, so a
          // digit that follows stays a character of its own.
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "'";
}

std::string WithPrintableName(std::string text, std::string_view name) {
  const std::string printable = PrintableName(name);
  // An empty name would match at every position of the text.
  if (name.empty() || printable == name) return text;
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += printable.size()) {
    text.replace(at, name.size(), printable);
  }
  return text;
}
