// Where a conversion writes until it is complete: a file without a name in
// the output's folder, given the output's name at the end (renamed over it).
// A failed or cancelled conversion, or a program killed half-way, so never
// leaves half a file, nor destroys a file it was to replace. Where the file
// system has no unnamed files, a short hidden name stands in, removed on
// failure. The output must be a regular file or not exist yet.
#pragma once

#include <string>

#include "FileDescriptor.h"

class PendingOutput {
 public:
  // Creates the file; a folder that cannot take it raises EWriteError with
  // the output's name and the system's reason, leaving errno set.
  explicit PendingOutput(const std::string& output);
  // Drops the file unless it was committed.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // The name to open the file by for writing.
  const std::string& Path() const { return path_; }
  // Puts the finished file in the output's place; raises EWriteError, with
  // errno set, when it cannot.
  void Commit();

 private:
  std::string output_;
  std::string folder_;
  std::string path_;
  FileDescriptor file_;  // the unnamed file, kept until it has a name
  bool named_ = false;   // a hidden name stands in
  bool committed_ = false;
};
