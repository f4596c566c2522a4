// How an operation on the opened source ended: done (now and then with a
// warning), stopped by the user, or failed with the parts of the message
// the user is told. Every operation that reads the whole source ends in
// one, so that a front end shows the outcome instead of asking the readers
// what happened.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "DataShortfall.h"
#include "FileErrors.h"

class TaskResult {
 public:
  enum class Outcome { Done, Stopped, Failed };

  static TaskResult Done() { return TaskResult(Outcome::Done); }
  static TaskResult Stopped() { return TaskResult(Outcome::Stopped); }
  // `alreadyReported`: the conversion stage has shown the user why, so a
  // front end adds only what the failure means for the operation.
  static TaskResult Failed(ErrorParts reason, bool alreadyReported = false) {
    TaskResult result(Outcome::Failed);
    result.reason_ = std::move(reason);
    result.alreadyReported_ = alreadyReported;
    return result;
  }

  // Done, from a source whose data ran short of what it announces in a
  // way that still allows the operation (a WAV file's data chunk that runs
  // past the file's end: the file was read to its end). `warning` is what
  // the user is told, `missing` how much was not there.
  static TaskResult DoneWithMissingData(ErrorParts warning, MissingData missing) {
    TaskResult result(Outcome::Done);
    result.warning_ = std::move(warning);
    result.missing_ = missing;
    return result;
  }

  Outcome GetOutcome() const { return outcome_; }
  bool IsDone() const { return outcome_ == Outcome::Done; }
  bool IsStopped() const { return outcome_ == Outcome::Stopped; }
  bool IsFailed() const { return outcome_ == Outcome::Failed; }

  // Why it failed; empty parts otherwise.
  const ErrorParts& Reason() const { return reason_; }
  bool AlreadyReported() const { return alreadyReported_; }
  // What a front end tells the user beside a done outcome: empty parts
  // unless data was missing.
  const ErrorParts& Warning() const { return warning_; }
  // The data that was not there, when a done outcome carries a warning.
  const std::optional<MissingData>& Missing() const { return missing_; }

 private:
  explicit TaskResult(Outcome outcome) : outcome_(outcome) {}

  Outcome outcome_;
  ErrorParts reason_;
  bool alreadyReported_ = false;
  ErrorParts warning_;
  std::optional<MissingData> missing_;
};

// What the user is told of an error raised while `file` was worked on: a
// file component's own parts, or its text after the file's name.
ErrorParts ExplainError(const std::exception& error, const std::string& file);
