// Raised when a stored record that must be text holds another kind of value.
#pragma once

#include <stdexcept>
#include <string>

class RegistryValueError : public std::runtime_error {
 public:
  explicit RegistryValueError(const std::string& valueName)
      : std::runtime_error("Invalid data type for '" + valueName + "'") {}
};
