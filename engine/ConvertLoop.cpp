#include "ConvertLoop.h"

#include <array>
#include <condition_variable>
#include <cstdio>
#include <exception>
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

  Pipeline(TMWaveInFl& source, BlockSink& sink, const ConvertHooks& hooks)
      : source_(source), sink_(sink), hooks_(hooks), slots_(kSlots) {}
  // However the loop ended: the other threads are stopped and joined.
  ~Pipeline() { Abandon(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  void Start() {
    reader_ = std::thread([this] { Read(); });
    writer_ = std::thread([this] { Write(); });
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

  void Filtered(std::uint64_t k) { Set(filtered_, k + 1, filterDone_); }

  // After the last slot: waits for the writer to write everything
  // filtered, then raises what it met.
  void Finish() {
    Set(ending_, true, filterDone_);
    Join();
    if (writeError_) std::rethrow_exception(writeError_);
  }

  // Stops reading and writing where they are, and waits for both.
  void Abandon() {
    Set(cancelled_, true, writeDone_);
    filterDone_.notify_one();
    Join();
  }

 private:
  // 128 blocks, 2 MB: the writer pauses for milliseconds at a time while
  // the disk takes the output, and a smaller ring (32 blocks) made the
  // filter wait for it, a fifth of the conversion's time.
  static constexpr std::uint64_t kSlots = 8;

  // Each thread waits on its own condition, so a change wakes only the
  // thread that waits for it.
  template <typename T>
  void Set(T& field, T value, std::condition_variable& waiter) {
    {
      const std::lock_guard lock(mutex_);
      field = value;
    }
    waiter.notify_one();
  }
  void Join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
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
      Set(read_, k + 1, readDone_);
      if (slot.Last) return;
    }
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
        Set(writeError_, std::current_exception(), readDone_);
        return;
      }
      Set(written_, k + 1, writeDone_);
    }
  }

  TMWaveInFl& source_;
  BlockSink& sink_;
  const ConvertHooks& hooks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable readDone_;    // the filter waits on it
  std::condition_variable filterDone_;  // the writer waits on it
  std::condition_variable writeDone_;   // the reader waits on it
  std::uint64_t read_ = 0;
  std::uint64_t filtered_ = 0;
  std::uint64_t written_ = 0;
  bool ending_ = false;     // no slot after filtered_ will come
  bool cancelled_ = false;  // reader and writer stop where they are
  std::exception_ptr writeError_;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks) {
  if (!source.Restart()) return false;
  const bool stereo = source.GetChannels() == wioStereo;
  const int sinkChannels = sink.Channels();
  filter.Reset();
  Pipeline pipeline(source, sink, hooks);
  pipeline.Start();
  for (std::uint64_t k = 0;; ++k) {
    Call(hooks.PumpMessages);
    Pipeline::Slot& slot = pipeline.Take(k);
    for (int b = 0; b < slot.Count; ++b) {
      if (b > 0) Call(hooks.PumpMessages);
      Pipeline::Block& block = slot.Blocks[static_cast<std::size_t>(b)];
      if (hooks.BlockTaken) hooks.BlockTaken(block.Mark);
      std::int16_t* buffer = block.Buffer.data();
      const int frames = block.Frames;
      const bool overflow = stereo ? filter.ProcessStereo(buffer, frames) : filter.ProcessMono(buffer, frames);
      if (stereo && sinkChannels == 1) MixToMono(buffer, frames);
      if (!stereo && sinkChannels == 2) SpreadToStereo(buffer, frames);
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
