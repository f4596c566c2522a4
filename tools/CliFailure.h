// A command of ruvowf-cli that cannot go on; the text is printed as it
// stands and the tool ends with an error status.
#pragma once

#include <stdexcept>
#include <string>

class CliFailure : public std::runtime_error {
 public:
  explicit CliFailure(const std::string& message) : std::runtime_error(message) {}
};
