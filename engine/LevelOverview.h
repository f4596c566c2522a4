// A picture of a source's level over its whole length: the peak and the RMS
// of the sound in each of a fixed number of columns, from one pass over the
// file through an engine of its own, so the pass never moves the reader
// that plays. Decoded sources are read as they play: what the picture shows
// is what is heard.
//
// The pass runs on a thread of its own; the picture can be taken from any
// other thread at any moment and fills in from the left. Its memory is
// fixed: when a source turns out longer than its header said, neighbouring
// columns fall together and each covers twice the frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "TaskResult.h"

class LevelOverview {
 public:
  static constexpr int kColumns = 1024;

  // One column of a picture, 0 to 1 of full scale.
  struct Level {
    float Peak = 0;
    float Rms = 0;
  };
  struct Picture {
    std::vector<Level> Columns;  // evenly over the whole source
    double Filled = 0;           // how far from the left the pass has come, 0 to 1
    bool Done = false;           // the pass read the whole source
  };

  explicit LevelOverview(int columns = kColumns);

  // ---- The pass ----

  // Reads `path` from its start to its end; a stop set from another thread
  // ends the pass soon after. The picture keeps what was read when the
  // file fails or the pass stops.
  TaskResult Scan(const std::string& path, const std::atomic<bool>& stop);
  // A fresh picture of a source of about `frames` frames (0: unknown).
  void Begin(std::int64_t frames);
  // Frames of 16-bit sound, `channels` interleaved.
  void Add(const std::int16_t* samples, int frames, int channels);
  // The source ended after the frames added.
  void Finish();

  // ---- The picture ----

  // Grows by one each time the picture changes enough to be drawn again.
  std::uint32_t Version() const { return version_.load(std::memory_order_acquire); }
  // The picture in `width` columns, evenly over the source's length.
  Picture Take(int width) const;

 private:
  struct Column {
    float Peak = 0;
    double SumSquares = 0;  // of the samples, in full scale
    std::int64_t Samples = 0;
  };
  void Merge();
  void Publish();

  mutable std::mutex mutex_;
  std::vector<Column> columns_;
  std::int64_t framesPerColumn_ = 1;
  std::int64_t expectedFrames_ = 0;
  std::int64_t framesAdded_ = 0;
  std::int64_t framesPublished_ = 0;
  bool done_ = false;
  std::atomic<std::uint32_t> version_{0};
};
