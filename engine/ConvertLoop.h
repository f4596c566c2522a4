// The conversion's work loop: the whole source through the filter into a
// WAV writer, block by block, with hooks that let the caller stay
// responsive, show progress and cancel. Knows nothing of windows.
#pragma once

#include <cstdint>
#include <functional>

class EnhanceFilter;
class TMWaveFile;
class TMWaveInFl;

struct ConvertHooks {
  std::function<void()> PumpMessages;    // before each block
  std::function<void()> ShowProgress;    // after each block
  std::function<void()> ReportOverflow;  // a block had to be clipped
  std::function<bool()> StopRequested;   // checked after each block
};

// Rewinds `source`, resets `filter` and converts until the source ends or a
// stop is requested. A stop closes the writer and deletes its file. Errors
// of the source, the filter or the writer propagate; the writer then keeps
// what it wrote and stays open for the caller to close. `writer` must be
// open for writing with 1 or 2 channels of 16 bits. False, with nothing
// written, when the source cannot be rewound.
bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, TMWaveFile& writer, const ConvertHooks& hooks);

// In place: stereo frames to one sample each, (left + right) / 2 truncated
// toward zero.
void MixToMono(std::int16_t* buffer, int count);
// In place: mono samples to frames of two equal samples. The buffer must
// hold 2 x count words.
void SpreadToStereo(std::int16_t* buffer, int count);
