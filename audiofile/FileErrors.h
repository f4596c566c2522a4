// The error kinds the file components raise. Each carries the complete text
// the user is shown: the file name, the step under way and, when the system
// reported an error, the system's text for it.
#pragma once

#include <stdexcept>
#include <string>

// Any error of a file component; also raised on its own for a format
// property changed while the file is open.
class EFilerError : public std::runtime_error {
 public:
  explicit EFilerError(const std::string& message) : std::runtime_error(message) {}
};

// A header that cannot be read or is not understood.
class EReadError : public EFilerError {
 public:
  explicit EReadError(const std::string& message) : EFilerError(message) {}
};

// Failed block input or output, and block formats the component cannot serve.
class EWriteError : public EFilerError {
 public:
  explicit EWriteError(const std::string& message) : EFilerError(message) {}
};
