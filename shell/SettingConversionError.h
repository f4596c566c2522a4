// Raised when a stored setting that must be an integer holds other text.
#pragma once

#include <stdexcept>
#include <string>

class SettingConversionError : public std::runtime_error {
 public:
  SettingConversionError(const std::string& text, const std::string& key, const std::string& file)
      : std::runtime_error("'" + text + "' is not a valid integer value (the setting " + key + " in " + file + ")") {}
};
