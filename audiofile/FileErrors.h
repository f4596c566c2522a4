// The error kinds the file components raise. Each carries what the user is
// told, in parts: the file name, the step under way and, when the system
// reported an error, the system's text for it. The parts are kept apart so
// that a front end shows them as it needs (one line on a terminal, the
// system's words alone in a status bar) without taking a text apart again.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

struct ErrorParts {
  std::string File;        // empty for a text that stands whole
  std::string Step;        // what was under way, as the user reads it
  std::string SystemText;  // empty when the system reported nothing

  // The file name, a space and the step; then `beforeSystemText` and the
  // system's text when there is one. The one place these texts are joined.
  std::string Text(const char* beforeSystemText) const {
    std::string text = File.empty() ? Step : File + " " + Step;
    if (!SystemText.empty()) text += beforeSystemText + SystemText;
    return text;
  }
  // The message as one line, for a terminal or a status bar.
  std::string OneLine() const { return Text(": "); }
};

// Any error of a file component; also raised on its own for a format
// property changed while the file is open. what() gives the system's text
// on a line of its own (CR LF), as a message box shows it.
class EFilerError : public std::runtime_error {
 public:
  explicit EFilerError(ErrorParts parts) : std::runtime_error(parts.Text("\r\n")), parts_(std::move(parts)) {}
  // A text that stands whole.
  explicit EFilerError(const std::string& text) : EFilerError(ErrorParts{{}, text, {}}) {}

  const ErrorParts& Parts() const { return parts_; }

 private:
  ErrorParts parts_;
};

// A header that cannot be read or is not understood.
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};

// Failed block input or output, and block formats the component cannot serve.
class EWriteError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};
