/*
 * Turns an exception into message parts, the form TaskResult::Failed takes.
 */
#include "TaskResult.h"

#include <new>

ErrorParts ExplainError(const std::exception& error, const std::string& file) {
  if (const auto* fileError = dynamic_cast<const EFilerError*>(&error)) return fileError->Parts();
  // The standard leaves bad_alloc's what() text to the implementation, hence fixed wording.
  if (dynamic_cast<const std::bad_alloc*>(&error)) return {file, "not enough memory", {}};
  return {file, error.what(), {}};
}
