#include "ConvertLoop.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EnhanceFilter.h"
#include "FilterCoefficients.h"
#include "TMWaveFile.h"

namespace {

// A read fills at most the first half; the second is room for the spread.
constexpr int kBufferWords = 8192;
constexpr int kReadLastIndex = kBufferWords / 2 - 1;

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

// Closes the writer and deletes its file; the file goes even when closing
// fails, since a cancelled conversion must not leave half a file behind.
void WriterSink::Discard() {
  try {
    writer_.Close();
  } catch (...) {
    std::remove(writer_.FileName().c_str());
    throw;
  }
  std::remove(writer_.FileName().c_str());
}

int WriterSink::Channels() const { return writer_.GetChannels(); }

void WriterSink::Write(const std::int16_t* block, int frames) { writer_.WriteBlock16(block, frames); }

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, TMWaveFile& writer, const ConvertHooks& hooks) {
  WriterSink sink(writer);
  return ConvertLoop(source, filter, sink, hooks);
}

namespace {

bool gFilterAhead = true;

// The frames before a slot that a guess filters first, to bring its start
// state close to the exact one. On music-like sources, after this many the
// two agree at the start of nearly every slot, and where they do not, they
// mostly agree again within a block or two.
constexpr int kLeadInFrames = 4096;

// The ring between the threads. Slot k holds up to kBlocks blocks read one
// after the other, so that the threads meet once per slot rather than once
// per block; it is read when `read_` passes k, filtered when `filtered_`
// does, and free again once `written_` does.
//
// With a helper thread, every fourth slot is filtered ahead of the caller,
// while the caller filters the three before it: the helper guesses the
// filter's state at the slot's start by running a copy of the filter from
// the caller's latest exact state over the end of the slot before. The filter is deterministic, so once the
// caller's exact state equals the guess's state at a block boundary, every
// sample the guess wrote after it is the exact sample. The caller checks
// that at the slot's start and redoes, from the kept raw samples, only the
// blocks before the two states meet. The samples are those of one filter
// run from start to end.
class Pipeline {
 public:
  static constexpr int kBlocks = 16;
  struct Block {
    std::array<std::int16_t, kBufferWords> Buffer;
    int Frames = 0;
    ReadMark Mark;
  };
  struct Slot {
    std::array<Block, kBlocks> Blocks;
    int Count = 0;             // blocks read into it
    std::exception_ptr Error;  // the read after the last block raised it
    bool Last = false;         // nothing is read after it
  };
  // A slot as the helper filtered it.
  struct Guess {
    EnhanceFilter Start;                       // the guessed state at the slot's start
    std::array<EnhanceFilter, kBlocks> After;  // the state after each block
    std::array<bool, kBlocks> Overflow;
    std::array<std::array<std::int16_t, kBufferWords / 2>, kBlocks> Raw;  // each block as read
  };

  Pipeline(TMWaveInFl& source, BlockSink& sink, const ConvertHooks& hooks, int channels)
      : source_(source), sink_(sink), hooks_(hooks), channels_(channels), slots_(kSlots) {}
  // However the loop ended: the other threads are stopped and joined.
  ~Pipeline() { Abandon(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // `start` is the filter's state before the first block. The helper uses
  // `coefficients` throughout; the caller stops it when they change.
  void Start(const EnhanceFilter& start, const FilterCoefficients& coefficients) {
    exact_ = start;
    coefficients_ = coefficients;
    reader_ = std::thread([this] { Read(); });
    writer_ = std::thread([this] { Write(); });
    if (gFilterAhead && std::thread::hardware_concurrency() > 1) {
      guesses_ = std::make_unique<Guess[]>(2);
      aheadDone_ = false;
      ahead_ = std::thread([this] { FilterAhead(); });
    }
  }

  // Slot k once it is read, and its guess when the helper filtered it; a
  // failed write is raised here. Slot k is the caller's to filter from
  // then on.
  std::pair<Slot&, const Guess*> Take(std::uint64_t k) {
    std::unique_lock lock(mutex_);
    callerWake_.wait(lock, [&] { return read_ > k || writeError_; });
    if (writeError_) {
      const std::exception_ptr error = writeError_;
      lock.unlock();
      Abandon();
      std::rethrow_exception(error);
    }
    Slot& slot = slots_[k % kSlots];
    if (IsGuessed(k)) {
      callerWake_.wait(lock, [&] { return guessed_ > k || aheadDone_; });
      return {slot, guessed_ > k ? &GuessOf(k) : nullptr};
    }
    // The helper needs the end of this slot as it was read.
    if (IsGuessed(k + 1)) callerWake_.wait(lock, [&] { return leadInTaken_ > k || aheadDone_; });
    return {slot, nullptr};
  }

  // `filter` is the exact state after slot k.
  void Filtered(std::uint64_t k, const EnhanceFilter& filter) {
    {
      const std::lock_guard lock(mutex_);
      filtered_ = k + 1;
      exact_ = filter;
    }
    filterDone_.notify_one();
    aheadWake_.notify_one();
  }

  // No more guesses: the coefficients changed.
  void StopAhead() { Set(aheadOff_, true, aheadWake_); }

  // After the last slot: waits for the writer to write everything
  // filtered, then raises what it met.
  void Finish() {
    Set(ending_, true, filterDone_);
    Join();
    if (writeError_) std::rethrow_exception(writeError_);
  }

  // Stops reading, guessing and writing where they are, and waits.
  void Abandon() {
    Set(cancelled_, true, writeDone_);
    filterDone_.notify_one();
    aheadWake_.notify_one();
    Join();
  }

 private:
  // 128 blocks, 2 MB: the writer pauses for milliseconds at a time while
  // the disk takes the output, and a smaller ring (32 blocks) made the
  // filter wait for it, a fifth of the conversion's time.
  static constexpr std::uint64_t kSlots = 8;

  template <typename T, typename... Waiters>
  void Set(T& field, T value, Waiters&... waiters) {
    {
      const std::lock_guard lock(mutex_);
      field = value;
    }
    (waiters.notify_one(), ...);
  }
  void Join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    if (ahead_.joinable()) ahead_.join();
  }

  void Read() {
    for (std::uint64_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        writeDone_.wait(lock, [&] { return cancelled_ || k - written_ < kSlots; });
        if (cancelled_) return;
      }
      Slot& slot = slots_[k % kSlots];
      slot.Count = 0;
      slot.Error = nullptr;
      slot.Last = false;
      while (slot.Count < kBlocks && !slot.Last) {
        Block& block = slot.Blocks[static_cast<std::size_t>(slot.Count)];
        try {
          block.Frames = source_.ReadSamples(block.Buffer.data(), kReadLastIndex);
          block.Mark = {source_.DataPosition(), source_.DataLength(), source_.Progress(),
                        hooks_.SourceFailed && hooks_.SourceFailed()};
        } catch (...) {
          slot.Error = std::current_exception();
          slot.Last = true;
          break;
        }
        ++slot.Count;
        slot.Last = block.Frames <= 0 || block.Mark.SourceFailed;
      }
      {
        const std::lock_guard lock(mutex_);
        read_ = k + 1;
        readEnded_ = slot.Last;
      }
      callerWake_.notify_one();
      aheadWake_.notify_one();
      if (slot.Last) return;
    }
  }

  // The helper guesses one slot in kPeriod, the last; the caller takes
  // the others. The helper's share is the smaller because it also filters
  // each lead-in and shares its core with reading and writing.
  static constexpr std::uint64_t kPeriod = 4;
  static bool IsGuessed(std::uint64_t k) { return k % kPeriod == kPeriod - 1; }
  Guess& GuessOf(std::uint64_t k) { return guesses_[k / kPeriod % 2]; }

  void FilterAhead() {
    EnhanceFilter filter;
    for (std::uint64_t j = kPeriod - 1;; j += kPeriod) {
      {
        std::unique_lock lock(mutex_);
        aheadWake_.wait(lock, [&] { return cancelled_ || aheadOff_ || read_ >= j || readEnded_; });
        if (cancelled_ || aheadOff_ || read_ < j || slots_[(j - 1) % kSlots].Last) break;
      }
      const int leadIn = TakeLeadIn(slots_[(j - 1) % kSlots]);
      {
        std::unique_lock lock(mutex_);
        leadInTaken_ = j;
        callerWake_.notify_one();
        // The guess's storage last held slot j - 2 x kPeriod, which the
        // caller is done with once it has filtered it.
        aheadWake_.wait(lock, [&] { return cancelled_ || aheadOff_ || (read_ > j && filtered_ + 2 * kPeriod > j); });
        if (cancelled_ || aheadOff_) break;
        filter = exact_;
      }
      Slot& slot = slots_[j % kSlots];
      Guess& guess = GuessOf(j);
      filter.Process(leadIn_.data(), leadIn, channels_, coefficients_);
      guess.Start = filter;
      for (int b = 0; b < slot.Count; ++b) {
        Block& block = slot.Blocks[static_cast<std::size_t>(b)];
        const int words = std::max(block.Frames, 0) * channels_;
        std::copy_n(block.Buffer.data(), words, guess.Raw[static_cast<std::size_t>(b)].data());
        guess.Overflow[static_cast<std::size_t>(b)] =
            filter.Process(block.Buffer.data(), block.Frames, channels_, coefficients_);
        guess.After[static_cast<std::size_t>(b)] = filter;
      }
      const bool last = slot.Last;
      Set(guessed_, j + 1, callerWake_);
      if (last) break;
    }
    Set(aheadDone_, true, callerWake_);
  }

  // Copies the last frames of `slot` (up to kLeadInFrames) in order to the
  // start of leadIn_; returns how many.
  int TakeLeadIn(const Slot& slot) {
    int frames = 0;
    int first = slot.Count;
    while (first > 0 && frames < kLeadInFrames) {
      --first;
      frames += std::max(slot.Blocks[static_cast<std::size_t>(first)].Frames, 0);
    }
    // Part of the first block taken when the sum passed the limit.
    int skip = std::max(frames - kLeadInFrames, 0);
    std::int16_t* to = leadIn_.data();
    for (int b = first; b < slot.Count; ++b) {
      const Block& block = slot.Blocks[static_cast<std::size_t>(b)];
      const int take = std::max(block.Frames, 0) - skip;
      to = std::copy_n(block.Buffer.data() + skip * channels_, take * channels_, to);
      skip = 0;
    }
    return std::min(frames, kLeadInFrames);
  }

  void Write() {
    for (std::uint64_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        filterDone_.wait(lock, [&] { return cancelled_ || filtered_ > k || ending_; });
        if (cancelled_ || filtered_ <= k) return;
      }
      const Slot& slot = slots_[k % kSlots];
      try {
        for (int b = 0; b < slot.Count; ++b) {
          const Block& block = slot.Blocks[static_cast<std::size_t>(b)];
          sink_.Write(block.Buffer.data(), block.Frames);
        }
      } catch (...) {
        Set(writeError_, std::current_exception(), callerWake_);
        return;
      }
      Set(written_, k + 1, writeDone_);
    }
  }

  TMWaveInFl& source_;
  BlockSink& sink_;
  const ConvertHooks& hooks_;
  const int channels_;  // the source's
  std::vector<Slot> slots_;
  std::unique_ptr<Guess[]> guesses_;
  std::array<std::int16_t, 2 * kLeadInFrames> leadIn_;
  FilterCoefficients coefficients_;
  std::mutex mutex_;
  // Each thread waits on its own condition, so a change wakes only the
  // threads that wait for it.
  std::condition_variable callerWake_;
  std::condition_variable filterDone_;  // the writer waits on it
  std::condition_variable writeDone_;   // the reader waits on it
  std::condition_variable aheadWake_;   // the helper waits on it
  std::uint64_t read_ = 0;
  std::uint64_t filtered_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t leadInTaken_ = 0;  // the helper has the end of slot leadInTaken_ - 1
  std::uint64_t guessed_ = 0;      // slots before it that the helper filtered
  EnhanceFilter exact_;            // the caller's state after slot filtered_ - 1
  bool readEnded_ = false;         // slot read_ - 1 is the last
  bool aheadDone_ = true;          // the helper guesses no more
  bool aheadOff_ = false;
  bool ending_ = false;     // no slot after filtered_ will come
  bool cancelled_ = false;  // the other threads stop where they are
  std::exception_ptr writeError_;
  std::thread reader_;
  std::thread writer_;
  std::thread ahead_;
};

}  // namespace

void AllowFilterAhead(bool allowed) { gFilterAhead = allowed; }

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks) {
  if (!source.Restart()) return false;
  const int channels = source.GetChannels() == wioStereo ? 2 : 1;
  const int sinkChannels = sink.Channels();
  filter.Reset();
  // The window may move a slider between blocks; the helper's guesses hold
  // only for the coefficients it was given.
  const FilterCoefficients coefficients = Coefficients();
  bool guessesHold = true;
  Pipeline pipeline(source, sink, hooks, channels);
  pipeline.Start(filter, coefficients);
  for (std::uint64_t k = 0;; ++k) {
    Call(hooks.PumpMessages);
    const auto [slot, guess] = pipeline.Take(k);
    bool agreed = guess && guessesHold && filter == guess->Start;
    for (int b = 0; b < slot.Count; ++b) {
      if (b > 0) Call(hooks.PumpMessages);
      if (guessesHold && !(Coefficients() == coefficients)) {
        guessesHold = agreed = false;
        pipeline.StopAhead();
      }
      Pipeline::Block& block = slot.Blocks[static_cast<std::size_t>(b)];
      if (hooks.BlockTaken) hooks.BlockTaken(block.Mark);
      std::int16_t* buffer = block.Buffer.data();
      const int frames = block.Frames;
      const auto index = static_cast<std::size_t>(b);
      bool overflow = false;
      if (agreed) {
        overflow = guess->Overflow[index];
        filter = guess->After[index];
      } else {
        if (guess) std::copy_n(guess->Raw[index].data(), std::max(frames, 0) * channels, buffer);
        overflow = channels == 2 ? filter.ProcessStereo(buffer, frames) : filter.ProcessMono(buffer, frames);
        agreed = guess && guessesHold && filter == guess->After[index];
      }
      if (channels == 2 && sinkChannels == 1) MixToMono(buffer, frames);
      if (channels == 1 && sinkChannels == 2) SpreadToStereo(buffer, frames);
      if (overflow) Call(hooks.ReportOverflow);
      Call(hooks.ShowProgress);
      if ((hooks.StopRequested && hooks.StopRequested()) || block.Mark.SourceFailed) {
        pipeline.Abandon();
        sink.Discard();
        return true;
      }
    }
    // Once filtered, the slot is the writer's and then the reader's again.
    const std::exception_ptr error = slot.Error;
    const bool last = slot.Last;
    pipeline.Filtered(k, filter);
    if (error) {
      pipeline.Finish();
      std::rethrow_exception(error);
    }
    if (last) {
      pipeline.Finish();
      return true;
    }
  }
}

void MixToMono(std::int16_t* buffer, int count) {
  for (int k = 0; k < count; ++k) {
    // Word k is written after words 2k and 2k + 1 were read, and never
    // lies beyond them. C++ division truncates toward zero, as intended.
    const std::int32_t sum = std::int32_t{buffer[2 * k]} + buffer[2 * k + 1];
    buffer[k] = static_cast<std::int16_t>(sum / 2);
  }
}

void SpreadToStereo(std::int16_t* buffer, int count) {
  // From the end, so no sample is overwritten before it is copied.
  for (int k = count - 1; k >= 0; --k) {
    buffer[2 * k] = buffer[k];
    buffer[2 * k + 1] = buffer[k];
  }
}
