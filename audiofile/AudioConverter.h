// Our conversion layer: streams that turn a source format (MP3, PCM of any
// rate, A-law, mu-law) into 16-bit PCM, driven through open / size /
// prepare / convert / close calls that return numeric result codes.
//
// A conversion step takes the whole source block it is given; what cannot
// be finished yet (part of an MP3 frame, a resampler's look-ahead) stays in
// the stream for the next step. Output beyond the step's target buffer waits
// in the stream. A step with no source data hands out waiting output first;
// once nothing waits, it ends the stream: everything held back comes out,
// possibly over several such steps.
#pragma once

#include <cstdint>
#include <memory>

#include "WaveFormat.h"

enum ConversionResult : int {
  kConversionOk = 0,
  kConversionError = 1,  // the conversion failed for a reason of its own
  kConversionInvalidHandle = 5,
  kConversionNoMemory = 7,
  kConversionInvalidFlag = 10,
  kConversionInvalidParam = 11,
  kConversionNotPossible = 512,  // no driver converts between the two formats
  kConversionBusy = 513,
  kConversionUnprepared = 514,
};

enum class SizeDirection {
  SourceForTarget,  // how many source bytes give this many target bytes
  TargetForSource,  // at most how many target bytes this many source bytes give
};

// One step's buffers. The caller owns both buffers; a header must be
// prepared on its stream before it is converted.
struct StreamHeader {
  std::uint32_t StructSize = sizeof(StreamHeader);
  std::uint32_t Status = 0;
  void* User = nullptr;
  std::uint8_t* Source = nullptr;
  std::uint32_t SourceLength = 0;
  std::uint32_t SourceLengthUsed = 0;
  std::uintptr_t SourceUser = 0;
  std::uint8_t* Target = nullptr;
  std::uint32_t TargetLength = 0;
  std::uint32_t TargetLengthUsed = 0;
  std::uintptr_t TargetUser = 0;
};

class ConversionStream;

struct ConversionStreamDeleter {
  void operator()(ConversionStream* stream) const;
};
using ConversionHandle = std::unique_ptr<ConversionStream, ConversionStreamDeleter>;

// kConversionNotPossible when no driver converts `source` into `target`.
int ConversionOpen(ConversionHandle& handle, const FormatRecord& source, const WaveFormat& target);
// kConversionInvalidParam when the size exceeds what one step may take.
int ConversionSize(ConversionStream* stream, std::uint32_t input, std::uint32_t& output, SizeDirection direction);
// Bytes of converted output waiting in the stream for the next steps; at
// least 1 while its rate conversion holds output the stream's bounded
// queue has no room for yet.
int ConversionWaiting(ConversionStream* stream, std::uint32_t& bytes);
int ConversionPrepareHeader(ConversionStream* stream, StreamHeader& header);
int ConversionUnprepareHeader(ConversionStream* stream, StreamHeader& header);
// A failed step sets the target length used to 0.
int ConversionConvert(ConversionStream* stream, StreamHeader& header);
int ConversionClose(ConversionHandle& handle);
