// RF64 files beyond 4 GiB, as sparse files, through both readers. The
// input is the file's first bytes; the file then reaches 4 GiB past them,
// and the input's last bytes stand again where the 32-bit data size of an
// 80-byte RF64 header (the one this program writes) would end its data, so
// that a reader that took that size would find them. No run needs more
// than a few pages of memory: the rest of the file is holes.
//
// Holes read as zeros, and a header walk through gigabytes of them, eight
// bytes a chunk, takes minutes, as it would in a real file. The front ends
// give such an opening up when the user stops it; here a watchdog stops it
// after a while, through the readers' stop flags.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ConvertingInputBlocks.h"
#include "FileErrors.h"
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"

namespace {

constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;
constexpr std::int64_t kPlaceholderEnd = TMWaveFile::kLargeHeaderSize + std::int64_t{0xFFFFFFFF};
constexpr std::size_t kTail = 16;
constexpr int kMaxBlocks = 20;

// Sets `stop` once a run has taken `patience`, unless it ended before.
class Watchdog {
 public:
  Watchdog(std::atomic<bool>& stop, std::chrono::milliseconds patience)
      : thread_([this, &stop, patience] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, patience, [this] { return done_; })) stop = true;
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// The input at the start and its tail at the placeholder's end; returns the
// file's length.
std::int64_t Spread(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::int64_t length = kFourGiB + TMWaveFile::kLargeHeaderSize + static_cast<std::int64_t>(size);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const std::size_t tail = std::min(size, kTail);
  const bool spread = fd >= 0 && ::ftruncate(fd, length) == 0 &&
                      ::pwrite(fd, data + size - tail, tail, kPlaceholderEnd) == static_cast<ssize_t>(tail);
  if (fd >= 0) ::close(fd);
  FUZZ_CHECK(spread);
  return length;
}

void ReadDirectly(const std::string& path, std::int64_t length, const std::atomic<bool>& stop) {
  TMWaveFile wave;
  wave.SetFileName(path);
  wave.SetStopFlag(&stop);
  wave.OpenRead();
  FUZZ_CHECK(wave.OpenMode() == TMWaveFile::kReading);
  const std::int64_t frames = wave.TotalFrames();
  FUZZ_CHECK(frames >= 0 && wave.DataLength() == frames);
  FUZZ_CHECK(frames * wave.BlockAlign() <= length - wave.DataOffset());
  if (const std::optional<MissingData> missing = wave.DataBeyondEnd()) FUZZ_CHECK(missing->Bytes > 0);
  if (wave.BitsPerSample() != 16) return;
  // The first block and the last ones: what lies between is holes.
  std::int16_t block[4096];
  const int channels = wave.Channels();
  FUZZ_CHECK(wave.ReadSamples(block, 4095) == static_cast<int>(std::min<std::int64_t>(frames, 4096 / channels)));
  FUZZ_CHECK(wave.SeekFrame(std::max<std::int64_t>(frames - 3000, 0)));
  std::int64_t delivered = 0;
  while (!wave.EndOfData()) {
    const int got = wave.ReadSamples(block, 4095);
    FUZZ_CHECK(got >= 0 && got <= 4096 / channels);
    FUZZ_CHECK(wave.Progress() >= 0);
    delivered += got;
  }
  FUZZ_CHECK(delivered == std::min<std::int64_t>(frames, 3000));
  FUZZ_CHECK(!wave.EndedEarly());
  FUZZ_CHECK(wave.Restart());
}

void ReadConverted(const std::string& path, std::int64_t length, const std::atomic<bool>& stop) {
  TMacmMP3In input;
  input.SetFileName(path);
  input.SetStopFlag(&stop);
  if (!input.OpenSource()) return;
  FUZZ_CHECK(input.DataLength() >= 0);
  FUZZ_CHECK(input.Kind() == TMacmMP3In::SourceKind::Decoded || input.DataLength() <= length);
  if (const std::optional<MissingData>& missing = input.DataBeyondEnd()) FUZZ_CHECK(missing->Bytes > 0);
  if (!input.Restart()) return;
  ReadCheckedBlocks(input, kMaxBlocks);
}

// A run of one reader: its errors (a header refused, a stop) end it.
template <typename Read>
void Guarded(const Read& read) {
  try {
    read();
  } catch (const EFilerError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFiles files;
  const std::string path = files.Write("input.wav", data, size);
  const std::int64_t length = Spread(path, data, size);
  std::atomic<bool> stop{false};
  const Watchdog watchdog(stop, std::chrono::seconds(2));
  Guarded([&] { ReadDirectly(path, length, stop); });
  Guarded([&] { ReadConverted(path, length, stop); });
  return 0;
}
