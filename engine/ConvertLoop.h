// The conversion's work loop: the whole source through the filter into a
// WAV writer, block by block, with hooks that let the caller stay
// responsive, show progress and cancel. Knows nothing of windows.
//
// Reading (and decoding), filtering and writing run on three threads joined
// by a fixed ring of blocks: the source is read on a thread of its own, the
// filter and every hook but SourceFailed run on the caller's thread, the
// sink is written on a third, and a consumer alongside it runs on a fourth. Where the processor can run two filters in
// one register, the filter works on a stretch of blocks together with a guess of the next stretch, and keeps of the
// guess what it can prove exact; the samples are those of one filter run. Nothing is allocated per block. While the
// loop runs, only the reading thread may touch the source.
#pragma once

#include <cstdint>
#include <functional>

class EnhanceFilter;
class TMWaveFile;
class TMWaveInFl;

// Where a block was read: the source's position, length and progress just
// after the read. The reading thread runs ahead of the filter, so the source
// itself tells where the reading is, not where the block in hand lies.
struct ReadMark {
  std::int64_t Position = 0;
  std::int64_t Length = 0;
  int Progress = 0;
  bool SourceFailed = false;  // the SourceFailed hook said so after the read
};

// What a conversion's guesses of the next stretch came to (see ConvertLoop),
// for tests and benchmarks that must see which paths ran.
struct GuessCounts {
  std::uint64_t SlotsGuessed = 0;  // stretches filtered as a guess beside the one before
  std::uint64_t BlocksKept = 0;    // guessed blocks proved exact and kept as they were
  std::uint64_t BlocksRedone = 0;  // guessed blocks filtered again from their raw samples
};

struct ConvertHooks {
  std::function<void()> PumpMessages;    // before each block
  std::function<void()> ShowProgress;    // after each block
  std::function<void()> ReportOverflow;  // a block had to be clipped
  std::function<bool()> StopRequested;   // checked after each block
  // On the reading thread, after each read: true when the source has failed.
  // Nothing more is read, and the loop ends as on a stop at that block.
  std::function<bool()> SourceFailed;
  // Before the filter takes each block, with where it was read.
  std::function<void(const ReadMark&)> BlockTaken;
  // Where the guesses are counted; none when null.
  GuessCounts* Guesses = nullptr;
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
// the source ends or a stop is requested (then the sink discards, without
// the blocks still in the ring). Errors of the source, the filter or the
// sink propagate, the blocks before a failed read written. False, with
// nothing put, when the source cannot be rewound. `alongside`, when given,
// takes the same blocks as `sink`, on a thread of its own, so that a
// consumer that only looks at them (a meter) does not lengthen the writing;
// it is never told to discard.
bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks,
                 BlockSink* alongside = nullptr);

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
