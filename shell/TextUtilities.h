// Byte-wise text escaping for the settings file and for web addresses.
//
// All three functions work on bytes: bytes of 128 and above (every byte of a
// UTF-8 sequence, both bytes of a double-byte character) pass through
// unchanged. None of them fails; an empty input gives an empty output.
#pragma once

#include <string>
#include <string_view>

// One printable line with C-like escapes: the result holds no control byte,
// double quote, apostrophe, comma or equals sign, and every backslash in it
// starts an escape. CR LF becomes "\n", a lone CR or LF a "\x" escape.
std::string EscapeText(std::string_view text);

// Reverses EscapeText: UnescapeText(EscapeText(s)) == s for every s. "\n"
// gives CR LF; "\x" takes two hexadecimal digits of either case and is
// dropped when they are not hexadecimal; a trailing lone backslash gives a
// zero byte; any other escaped byte stands for itself.
std::string UnescapeText(std::string_view text);

// Replaces control bytes, '"', '%', '&', '\'' and ',' by "%XX" before a web
// address is handed to the desktop. '%' and '&' are encoded even where they
// already form an escape or a query.
std::string PercentEncode(std::string_view text);

// The value of a hexadecimal digit of either case; -1 for any other byte.
int HexDigitValue(char c);
