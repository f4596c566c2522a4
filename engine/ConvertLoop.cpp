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

// The ring between the three threads. Slot k holds up to kBlocks blocks
// read one after the other, so that the threads meet once per slot rather
// than once per block; it is read when `read_` passes k, filtered when
// `filtered_` does, and free again once `written_` does.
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

  Pipeline(TMWaveInFl& source, BlockSink& sink, BlockSink* alongside, const ConvertHooks& hooks)
      : source_(source), sink_(sink), alongside_(alongside), hooks_(hooks), slots_(kSlots) {}
  // However the loop ended: the other threads are stopped and joined.
  ~Pipeline() { Abandon(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  void Start() {
    reader_ = std::thread([this] { Read(); });
    writer_ = std::thread([this] { Consume(sink_, written_, filterDone_, 1); });
    if (alongside_)
      observer_ = std::thread([this] { Consume(*alongside_, observed_, observeDue_, kObservedTogether); });
  }

  // Slot k once it is read; a failed write is raised here.
  Slot& Take(std::uint64_t k) {
    std::unique_lock lock(mutex_);
    readDone_.wait(lock, [&] { return read_ > k || writeError_; });
    if (writeError_) {
      const std::exception_ptr error = writeError_;
      lock.unlock();
      Abandon();
      std::rethrow_exception(error);
    }
    return slots_[k % kSlots];
  }

  void Filtered(std::uint64_t k) {
    Set(filtered_, k + 1, filterDone_);
    if ((k + 1) % kObservedTogether == 0) observeDue_.notify_all();
  }

  // After the last slot: waits for the writer to write everything
  // filtered, then raises what it met.
  void Finish() {
    Set(ending_, true, filterDone_);
    observeDue_.notify_all();
    Join();
    if (writeError_) std::rethrow_exception(writeError_);
  }

  // Stops reading and writing where they are, and waits for both.
  void Abandon() {
    Set(cancelled_, true, writeDone_);
    filterDone_.notify_all();
    observeDue_.notify_all();
    Join();
  }

 private:
  // 128 blocks, 2 MB: the writer pauses for milliseconds at a time while
  // the disk takes the output, and a smaller ring (32 blocks) made the
  // filter wait for it, a fifth of the conversion's time.
  static constexpr std::uint64_t kSlots = 8;
  // The consumer alongside (a meter) keeps up with ease: woken for four
  // slots at a time rather than for each, it takes the processor from the
  // filter a quarter as often, and still leaves half the ring to the
  // reading.
  static constexpr std::uint64_t kObservedTogether = 4;

  // Each stage waits on its own condition, so a change wakes only the
  // threads that wait for it.
  template <typename T>
  void Set(T& field, T value, std::condition_variable& waiter) {
    {
      const std::lock_guard lock(mutex_);
      field = value;
    }
    waiter.notify_all();
  }
  void Join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    if (observer_.joinable()) observer_.join();
  }
  // Slots every consumer is done with.
  std::uint64_t Freed() const { return alongside_ ? std::min(written_, observed_) : written_; }

  void Read() {
    for (std::uint64_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        writeDone_.wait(lock, [&] { return cancelled_ || k - Freed() < kSlots; });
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
      Set(read_, k + 1, readDone_);
      if (slot.Last) return;
    }
  }

  // Hands each filtered slot to `sink`, counting in `done` the slots it has
  // taken; woken on `due` once `together` more slots are filtered.
  void Consume(BlockSink& sink, std::uint64_t& done, std::condition_variable& due, std::uint64_t together) {
    for (std::uint64_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        due.wait(lock, [&] { return cancelled_ || filtered_ >= k - k % together + together || ending_; });
        if (cancelled_ || filtered_ <= k) return;
      }
      const Slot& slot = slots_[k % kSlots];
      try {
        for (int b = 0; b < slot.Count; ++b) {
          const Block& block = slot.Blocks[static_cast<std::size_t>(b)];
          sink.Write(block.Buffer.data(), block.Frames);
        }
      } catch (...) {
        Set(writeError_, std::current_exception(), readDone_);
        return;
      }
      Taken(done, k + 1);
    }
  }

  // The reader waits for a slot every consumer is done with: a consumer
  // that finishes ahead of the other frees nothing and wakes no one.
  void Taken(std::uint64_t& done, std::uint64_t value) {
    bool freed = false;
    {
      const std::lock_guard lock(mutex_);
      const std::uint64_t before = Freed();
      done = value;
      freed = Freed() != before;
    }
    if (freed) writeDone_.notify_all();
  }

  TMWaveInFl& source_;
  BlockSink& sink_;
  BlockSink* alongside_;
  const ConvertHooks& hooks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable readDone_;    // the filter waits on it
  std::condition_variable filterDone_;  // the writer waits on it
  std::condition_variable observeDue_;  // alongside_'s thread waits on it
  std::condition_variable writeDone_;   // the reader waits on it
  std::uint64_t read_ = 0;
  std::uint64_t filtered_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t observed_ = 0;  // by alongside_
  bool ending_ = false;         // no slot after filtered_ will come
  bool cancelled_ = false;      // reader and writer stop where they are
  std::exception_ptr writeError_;
  std::thread reader_;
  std::thread writer_;
  std::thread observer_;  // gives the slots to alongside_
};

// The frames before a slot that a guess filters first, to bring its start
// state close to the exact one. On music-like sources, after this many the
// two agree at the start of nearly every slot, and where they do not, they
// mostly agree again within a block or two.
constexpr int kLeadInFrames = 4096;

// Filters the slots in order on the caller's thread, calling the hooks
// around every block.
//
// Where the processor runs two filters in one register (ProcessPair), each
// even slot is filtered together with a guess of the next one: a copy of the
// filter, started from the exact state at the even slot's start, first runs
// over the even slot's last frames and then over the odd slot. The filter is
// deterministic, so once the exact state equals the guess's state at a block
// boundary, every sample the guess wrote after it is the exact sample. The
// odd slot then costs only that check, and the blocks before the two states
// meet are redone from the kept raw samples. The samples are those of one
// filter run from start to end.
class SlotFilter {
 public:
  SlotFilter(EnhanceFilter& filter, const ConvertHooks& hooks, int channels, int sinkChannels)
      : filter_(filter), hooks_(hooks), channels_(channels), sinkChannels_(sinkChannels) {
    if (KernelToRun(filter.Kernel) == FilterKernel::WideGuessing) guess_ = std::make_unique<Guess>();
    pieces_.reserve(Pipeline::kBlocks + 1);
  }

  // Whether slot k should be filtered together with a guess of slot k + 1.
  bool WantsNext(std::uint64_t k, const Pipeline::Slot& slot) const { return guess_ && k % 2 == 0 && !slot.Last; }

  // Filters slot k, with `next`, slot k + 1, guessed alongside when given.
  // False when a stop or a failed source ended the loop at one of its
  // blocks.
  bool Filter(std::uint64_t k, Pipeline::Slot& slot, Pipeline::Slot* next) {
    if (next) StartGuess(*next, slot);
    // The filter's settings are part of its state: a slider moved since the
    // guess was made makes the two differ, and the blocks are redone.
    const bool guessed = guessedSlot_ == k;
    bool agreed = guessed && filter_ == guess_->Start;
    for (int b = 0; b < slot.Count; ++b) {
      if (b > 0) Call(hooks_.PumpMessages);
      Pipeline::Block& block = slot.Blocks[static_cast<std::size_t>(b)];
      if (hooks_.BlockTaken) hooks_.BlockTaken(block.Mark);
      std::int16_t* buffer = block.Buffer.data();
      const int frames = block.Frames;
      const auto index = static_cast<std::size_t>(b);
      bool overflow = false;
      if (guessed) Count(agreed ? &GuessCounts::BlocksKept : &GuessCounts::BlocksRedone);
      if (agreed) {
        overflow = guess_->Overflow[index];
        filter_ = guess_->After[index];
      } else {
        if (guessed) std::copy_n(guess_->Raw[index].data(), std::max(frames, 0) * channels_, buffer);
        overflow = next ? FilterWithGuess(buffer, frames) : Process(buffer, frames);
        agreed = guessed && filter_ == guess_->After[index];
      }
      if (channels_ == 2 && sinkChannels_ == 1) MixToMono(buffer, frames);
      if (channels_ == 1 && sinkChannels_ == 2) SpreadToStereo(buffer, frames);
      if (overflow) Call(hooks_.ReportOverflow);
      Call(hooks_.ShowProgress);
      if ((hooks_.StopRequested && hooks_.StopRequested()) || block.Mark.SourceFailed) return false;
    }
    if (next) FinishGuess(k + 1);
    return true;
  }

 private:
  // Slot k + 1 as the guess filtered it.
  struct Guess {
    EnhanceFilter Start;                                 // the guessed state at the slot's start
    std::array<EnhanceFilter, Pipeline::kBlocks> After;  // the state after each block
    std::array<bool, Pipeline::kBlocks> Overflow;
    std::array<std::array<std::int16_t, kBufferWords / 2>, Pipeline::kBlocks> Raw;  // each block as read
    std::array<std::int16_t, 2 * kLeadInFrames> LeadIn;
  };
  // A stretch of frames the guess filters: the lead-in, then the blocks.
  struct Piece {
    std::int16_t* Frames = nullptr;
    int Count = 0;
    int Block = -1;  // -1 for the lead-in
  };

  bool Process(std::int16_t* buffer, int frames) { return filter_.Process(buffer, frames, channels_); }

  void StartGuess(Pipeline::Slot& next, const Pipeline::Slot& slot) {
    pieces_.clear();
    pieces_.push_back({guess_->LeadIn.data(), TakeLeadIn(slot), -1});
    for (int b = 0; b < next.Count; ++b) {
      Pipeline::Block& block = next.Blocks[static_cast<std::size_t>(b)];
      const int frames = std::max(block.Frames, 0);
      std::copy_n(block.Buffer.data(), channels_ * frames, guess_->Raw[static_cast<std::size_t>(b)].data());
      pieces_.push_back({block.Buffer.data(), frames, b});
      guess_->Overflow[static_cast<std::size_t>(b)] = false;
    }
    piece_ = 0;
    done_ = 0;
    guesser_ = filter_;
    guessedSlot_ = UINT64_MAX;
    SkipFinishedPieces();
  }

  // Filters one block of the even slot and, beside it, as much of the guess.
  bool FilterWithGuess(std::int16_t* buffer, int frames) {
    bool overflow = false;
    int at = 0;
    while (at < frames && piece_ < pieces_.size()) {
      Piece& piece = pieces_[piece_];
      const int together = std::min(frames - at, piece.Count - done_);
      const auto [exact, guessed] = ProcessPair(filter_, buffer + channels_ * at, guesser_,
                                                piece.Frames + channels_ * done_, together, channels_);
      overflow |= exact;
      if (piece.Block >= 0) guess_->Overflow[static_cast<std::size_t>(piece.Block)] |= guessed;
      at += together;
      done_ += together;
      SkipFinishedPieces();
    }
    if (at < frames) overflow |= Process(buffer + channels_ * at, frames - at);
    return overflow;
  }

  // Steps past the pieces filtered to their end, recording the guess's state
  // after each.
  void SkipFinishedPieces() {
    while (piece_ < pieces_.size() && done_ == pieces_[piece_].Count) {
      const int block = pieces_[piece_].Block;
      if (block < 0) {
        guess_->Start = guesser_;
      } else {
        guess_->After[static_cast<std::size_t>(block)] = guesser_;
      }
      ++piece_;
      done_ = 0;
    }
  }

  // Filters what the even slot left of the guess of slot `guessed`, alone.
  void FinishGuess(std::uint64_t guessed) {
    while (piece_ < pieces_.size()) {
      Piece& piece = pieces_[piece_];
      const bool overflow = guesser_.Process(piece.Frames + channels_ * done_, piece.Count - done_, channels_);
      if (piece.Block >= 0) guess_->Overflow[static_cast<std::size_t>(piece.Block)] |= overflow;
      done_ = piece.Count;
      SkipFinishedPieces();
    }
    guessedSlot_ = guessed;
    Count(&GuessCounts::SlotsGuessed);
  }

  void Count(std::uint64_t GuessCounts::*counter) {
    if (hooks_.Guesses) ++(hooks_.Guesses->*counter);
  }

  // Copies the last frames of `slot` (up to kLeadInFrames) in order to the
  // lead-in; returns how many.
  int TakeLeadIn(const Pipeline::Slot& slot) {
    int frames = 0;
    int first = slot.Count;
    while (first > 0 && frames < kLeadInFrames) {
      --first;
      frames += std::max(slot.Blocks[static_cast<std::size_t>(first)].Frames, 0);
    }
    // Part of the first block taken when the sum passed the limit.
    int skip = std::max(frames - kLeadInFrames, 0);
    std::int16_t* to = guess_->LeadIn.data();
    for (int b = first; b < slot.Count; ++b) {
      const Pipeline::Block& block = slot.Blocks[static_cast<std::size_t>(b)];
      to = std::copy_n(block.Buffer.data() + channels_ * skip, channels_ * (std::max(block.Frames, 0) - skip), to);
      skip = 0;
    }
    return std::min(frames, kLeadInFrames);
  }

  EnhanceFilter& filter_;
  const ConvertHooks& hooks_;
  const int channels_;  // the source's
  const int sinkChannels_;
  std::unique_ptr<Guess> guess_;
  EnhanceFilter guesser_;
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;
  int done_ = 0;  // frames of pieces_[piece_] filtered
  std::uint64_t guessedSlot_ = UINT64_MAX;
};

}  // namespace

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks,
                 BlockSink* alongside) {
  if (!source.Restart()) return false;
  filter.Reset();
  SlotFilter slots(filter, hooks, source.GetChannels() == wioStereo ? 2 : 1, sink.Channels());
  Pipeline pipeline(source, sink, alongside, hooks);
  pipeline.Start();
  for (std::uint64_t k = 0;; ++k) {
    Call(hooks.PumpMessages);
    Pipeline::Slot& slot = pipeline.Take(k);
    Pipeline::Slot* next = slots.WantsNext(k, slot) ? &pipeline.Take(k + 1) : nullptr;
    if (!slots.Filter(k, slot, next)) {
      pipeline.Abandon();
      sink.Discard();
      return true;
    }
    // Once filtered, the slot is the writer's and then the reader's again.
    const std::exception_ptr error = slot.Error;
    const bool last = slot.Last;
    pipeline.Filtered(k);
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
