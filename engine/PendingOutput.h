// Where a conversion writes until it is complete: a hidden temporary file
// next to the output, renamed over it at the end. A failed or cancelled
// conversion so never leaves half a file, nor destroys a file it was to
// replace. The output must be a regular file or not exist yet.
#pragma once

#include <string>

class PendingOutput {
 public:
  // Creates the temporary file; a folder that cannot take it raises
  // EWriteError with the output's name and the system's reason, leaving
  // errno set.
  explicit PendingOutput(const std::string& output);
  // Removes the temporary file unless it was committed.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // The file to write.
  const std::string& Path() const { return path_; }
  // Puts the finished file in the output's place; raises EWriteError, with
  // errno set, when it cannot.
  void Commit();

 private:
  std::string output_;
  std::string path_;
  bool temporary_ = false;
};
