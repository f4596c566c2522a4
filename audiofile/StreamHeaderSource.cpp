/*
 * Reads header bytes from a stream; a short mandatory read ends in Fail.
 */
#include "StreamHeaderSource.h"

void StreamHeaderSource::ReadExactly(void* bytes, std::size_t count) {
  if (!ReadIfThere(bytes, count)) Fail();
}

bool StreamHeaderSource::ReadIfThere(void* bytes, std::size_t count) { return stream_.Read(bytes, count) == count; }

void StreamHeaderSource::Move(std::int64_t count) { stream_.Seek(stream_.Position() + count); }

// Names the step last given to Begin, so call that before reading.
void StreamHeaderSource::Fail() { RaiseFileError(fileName_, step_); }
