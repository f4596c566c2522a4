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

// Where the loop puts each filtered block, in the sink's channel layout.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // 1 or 2.
  virtual int Channels() const = 0;
  virtual void Write(const std::int16_t* block, int frames) = 0;
  // A stop: nothing of what was written may stay.
  virtual void Discard() = 0;
};

// The WAV writer as a sink; a stop closes it and deletes its file.
class WriterSink : public BlockSink {
 public:
  explicit WriterSink(TMWaveFile& writer) : writer_(writer) {}
  int Channels() const override;
  void Write(const std::int16_t* block, int frames) override;
  void Discard() override;

 private:
  TMWaveFile& writer_;
};

// Rewinds `source`, resets `filter` and puts every block into `sink` until
// the source ends or a stop is requested (then the sink discards). Errors
// of the source, the filter or the sink propagate. False, with nothing put,
// when the source cannot be rewound.
bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks);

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
