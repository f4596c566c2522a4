/*
 * Reads copy from a vector held in memory and advance a position that Seek sets.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cstring>

std::size_t MemoryStream::Read(void* destination, std::size_t count) {
  // Seek accepts positions past the end; the clamp makes such reads return 0.
  const std::int64_t available = std::max<std::int64_t>(0, Size() - position_);
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(available));
  if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

bool MemoryStream::Seek(std::int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}
