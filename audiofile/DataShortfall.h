// How the sound a file delivers falls short of what its header announces.
// The readers tell it; what it means for an operation (a warning, a
// failure) is the engine's to say.
#pragma once

#include <cstdint>

// A WAV file whose data chunk runs past the end of the file (a recording
// or a copy broken off): the data bytes announced that are not there, and
// the sound they would have held.
struct MissingData {
  std::uint64_t Bytes = 0;
  double Seconds = 0;
};

// A source that gave fewer frames than its header announces: cut short, or
// damaged where its decoder did not notice. Frames at the source's rate;
// the frames announced are -1 where the length is kept at the stream's end
// and that end could not be read.
struct EarlyEnd {
  std::int64_t FramesRead = 0;
  std::int64_t FramesAnnounced = 0;
  std::uint32_t SamplesPerSec = 0;
};
