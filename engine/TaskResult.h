// How an operation on the opened source ended: done, stopped by the user,
// or failed with the parts of the message the user is told. Every
// operation that reads the whole source ends in one, so that a front end
// shows the outcome instead of asking the readers what happened.
#pragma once

#include <exception>
#include <string>
#include <utility>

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

  Outcome GetOutcome() const { return outcome_; }
  bool IsDone() const { return outcome_ == Outcome::Done; }
  bool IsStopped() const { return outcome_ == Outcome::Stopped; }
  bool IsFailed() const { return outcome_ == Outcome::Failed; }

  // Why it failed; empty parts otherwise.
  const ErrorParts& Reason() const { return reason_; }
  bool AlreadyReported() const { return alreadyReported_; }

 private:
  explicit TaskResult(Outcome outcome) : outcome_(outcome) {}

  Outcome outcome_;
  ErrorParts reason_;
  bool alreadyReported_ = false;
};

// What the user is told of an error raised while `file` was worked on: a
// file component's own parts, or its text after the file's name.
ErrorParts ExplainError(const std::exception& error, const std::string& file);
