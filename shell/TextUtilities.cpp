/*
 * Escapes and unescapes text in single left-to-right passes that append to a new string. Two
 * predicates pick the bytes that must be written in hexadecimal, AppendHex writes them, and
 * UnescapeText reads such digits back through HexDigitValue. Space is reserved for the input's
 * length only, so an escaped result may still grow beyond it.
 */
#include "TextUtilities.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A zero prefix2 means a one-character prefix: byte 0x1F becomes "%1F" that way, and "\x1F" with
// backslash and 'x'. The unsigned type keeps byte >> 4 within 0 to 15, the range of the digit
// table.
void AppendHex(std::string& out, char prefix1, char prefix2, unsigned char byte) {
  out += prefix1;
  if (prefix2 != '\0') out += prefix2;
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// Tab and CR LF also fall under byte < 32, so EscapeText has to test for them first. The backslash
// is absent because it is doubled instead.
bool EscapedAsHex(unsigned char byte) { return byte < 32 || byte == '"' || byte == '\'' || byte == ',' || byte == '='; }

bool PercentEncoded(unsigned char byte) {
  return byte < 32 || byte == '"' || byte == '%' || byte == '&' || byte == '\'' || byte == ',';
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\n";
      // Steps over the LF that the pair has used up; otherwise it would be written again as
      // "\x0A".
      ++i;
    } else if (EscapedAsHex(byte)) {
      AppendHex(out, '\\', 'x', byte);
    } else if (byte == '\\') {
      out += "\\\\";
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i == text.size()) {
      out += '\0';
      break;
    }
    const char selector = text[i++];
    switch (selector) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += "\r\n";
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        // Without two hexadecimal digits the escape yields nothing and the
        // bytes after the "x" are read again as ordinary text.
        if (i + 1 < text.size()) {
          const int high = HexDigitValue(text[i]);
          const int low = HexDigitValue(text[i + 1]);
          if (high >= 0 && low >= 0) {
            // For "\x4a" this is 4 * 16 + 10 = 74, the letter J.
            out += static_cast<char>(high * 16 + low);
            i += 2;
          }
        }
        break;
      }
      default:
        out += selector;
        break;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (PercentEncoded(byte)) {
      AppendHex(out, '%', '\0', byte);
    } else {
      out += c;
    }
  }
  return out;
}
