// File names as ruvowf-cli prints them. A name may hold any byte but the
// slash and NUL; a control character in it (a newline above all) would
// split a message over lines or drive the terminal. Such a name is printed
// as bash's $'...' quoting writes it, which a user can read and paste back
// into a shell; every other name is printed as it is.
#pragma once

#include <string>
#include <string_view>

// `name` itself, or `name` quoted as $'...' when it holds a control
// character (below 0x20, or DEL).
std::string PrintableName(std::string_view name);

// `text` with every occurrence of `name` in its printable form: for texts
// that others built with the name in them.
std::string WithPrintableName(std::string text, std::string_view name);
