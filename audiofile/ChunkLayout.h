// A check of the chunk layout of WAV, RF64 and AIFF files before libsndfile
// parses them. The library trusts the sizes it reads: a "LIST" chunk that
// claims more than the file holds sends it into a loop that runs for
// minutes. Files whose chunks do not fit the file are therefore not handed
// to it.
//
// Each chunk after the form type must have a printable id and end within
// the file; "LIST" chunks must hold whole sub-chunks. Only the sound data
// ("data", "SSND") may run past the end, as in a cut or streamed file, and
// the walk ends there; zeros after the sound data are padding. A chunk of
// odd size is followed by its pad byte (AIFF always; WAV when the header
// one byte further is the one that looks right). An RF64 file's data chunk
// has the size its ds64 chunk gives, so the walk goes on from its true end
// whatever bytes stand where the 32-bit size would end it. FLAC and Ogg
// streams are not chunked and pass.
#pragma once

#include <cstdint>

#include "ByteStream.h"

// What the walk found.
struct ChunkFit {
  bool Fits = true;
  bool IsWave = false;  // a RIFF or RF64 WAVE file
  // Where the sound data ends by the size its chunk gives; -1 without such
  // a chunk, for a file that is not chunked, and for a size that tells no
  // length (RiffChunks.h).
  std::int64_t SoundEnd = -1;
  // A WAV file's bytes per second, from its fmt chunk; 0 without one.
  std::uint32_t BytesPerSecond = 0;
};

ChunkFit CheckChunks(ByteStream& stream);

inline bool ChunksFitTheFile(ByteStream& stream) { return CheckChunks(stream).Fits; }
