// The readers open files by name, so each fuzz input is written to a file
// first: in memory (/dev/shm) where there is one, in a private folder that
// goes at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzFiles {
 public:
  FuzzFiles();
  ~FuzzFiles();
  FuzzFiles(const FuzzFiles&) = delete;
  FuzzFiles& operator=(const FuzzFiles&) = delete;

  // Replaces the file `name` in the folder with the bytes; returns its path.
  std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size);

 private:
  std::string folder_;
};
