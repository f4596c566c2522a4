/*
 * Reads 16-bit sound block by block and sums it into a fixed row of columns, from which pictures
 * of any width are drawn. Scan opens the source, then calls Begin, Add for each block and Finish
 * at the end. Begin sets the frames per column from the announced length, and Add merges columns
 * in pairs when the sound outgrows them. The mutex guards the columns and counters, while the
 * atomic version tells a drawing thread when a new Take is worthwhile.
 */
#include "LevelOverview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Engine.h"

namespace {

// A tenth of a second of sound at a time: the stop is seen within that.
constexpr int kBlockFrames = 4410;
// Columns for a source whose header tells no length: ten seconds each, until
// the length shows.
constexpr std::int64_t kUnknownFramesPerColumn = 441000;

}  // namespace

// An even count, so that columns fall together in pairs.
LevelOverview::LevelOverview(int columns) : columns_(static_cast<std::size_t>(std::max(columns + columns % 2, 2))) {}

TaskResult LevelOverview::Scan(const std::string& path, const std::atomic<bool>& stop) {
  Engine source;
  const Engine::OpenResult opened = source.Open(path, &stop);
  if (opened.Status == Engine::Opened::Stopped) return TaskResult::Stopped();
  // Returning before Begin leaves the picture of an earlier pass in place.
  if (opened.Status != Engine::Opened::Ready) return TaskResult::Failed(opened.Reason);
  Begin(source.LengthFrames());
  const int channels = source.Channels();
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(kBlockFrames * channels));
  while (!stop.load(std::memory_order_relaxed)) {
    const Engine::Block block = source.ReadBlock(buffer.data(), static_cast<int>(buffer.size()) - 1, channels == 2);
    if (!block.Result.IsDone()) return block.Result;
    // A good result with no frames is the end of the source. A stop or a failed read skips Finish,
    // so the picture never counts as done.
    if (block.Frames == 0) {
      Finish();
      return TaskResult::Done();
    }
    Add(buffer.data(), block.Frames, channels);
  }
  return TaskResult::Stopped();
}

void LevelOverview::Begin(std::int64_t frames) {
  {
    const std::lock_guard lock(mutex_);
    std::fill(columns_.begin(), columns_.end(), Column{});
    const auto count = static_cast<std::int64_t>(columns_.size());
    // Rounded up so that the announced length always fits: 10000000 frames in 1024 columns give
    // 9766 each, room for 10000384.
    framesPerColumn_ = frames > 0 ? std::max<std::int64_t>((frames + count - 1) / count, 1) : kUnknownFramesPerColumn;
    expectedFrames_ = std::max<std::int64_t>(frames, 0);
    framesAdded_ = 0;
    framesPublished_ = 0;
    done_ = false;
  }
  Publish();
}

void LevelOverview::Add(const std::int16_t* samples, int frames, int channels) {
  const std::lock_guard lock(mutex_);
  int frame = 0;
  while (frame < frames) {
    auto index = static_cast<std::size_t>(framesAdded_ / framesPerColumn_);
    if (index >= columns_.size()) {
      // One merge is enough, because a run never crosses a column's end: index 1024 of 1024
      // becomes 512, the first column cleared.
      Merge();
      index = static_cast<std::size_t>(framesAdded_ / framesPerColumn_);
    }
    // The frames that fall in this column.
    const auto run = static_cast<int>(
        std::min<std::int64_t>(frames - frame, (std::int64_t(index) + 1) * framesPerColumn_ - framesAdded_));
    Column& column = columns_[index];
    int peak = 0;
    std::int64_t sumSquares = 0;
    const std::int16_t* const begin = samples + static_cast<std::ptrdiff_t>(frame) * channels;
    const std::int16_t* const end = begin + static_cast<std::ptrdiff_t>(run) * channels;
    for (const std::int16_t* sample = begin; sample != end; ++sample) {
      const int value = *sample;
      peak = std::max(peak, std::abs(value));
      // A square is at most 32768 * 32768 = 2^30, which fits an int; only the sum needs 64 bits.
      sumSquares += value * value;
    }
    column.Peak = std::max(column.Peak, static_cast<float>(peak) / 32768.0f);
    column.SumSquares += static_cast<double>(sumSquares) / (32768.0 * 32768.0);
    // Counts samples of all channels, matching the squares, so the RMS is taken across channels.
    column.Samples += std::int64_t(run) * channels;
    framesAdded_ += run;
    frame += run;
  }
  // Redrawn once a column's worth more is known, not for every block.
  if (framesAdded_ - framesPublished_ >= framesPerColumn_) {
    framesPublished_ = framesAdded_;
    version_.fetch_add(1, std::memory_order_release);
  }
}

void LevelOverview::Finish() {
  {
    const std::lock_guard lock(mutex_);
    // From here Take spreads the frames really added over the full width, even if the header
    // announced more.
    done_ = true;
  }
  Publish();
}

// The caller holds the mutex. Working in place is safe from the front, since column i is written
// only after 2i and 2i + 1 are read.
void LevelOverview::Merge() {
  const std::size_t half = columns_.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    const Column& first = columns_[2 * i];
    const Column& second = columns_[2 * i + 1];
    columns_[i] = {std::max(first.Peak, second.Peak), first.SumSquares + second.SumSquares,
                   first.Samples + second.Samples};
  }
  std::fill(columns_.begin() + static_cast<std::ptrdiff_t>(half), columns_.end(), Column{});
  framesPerColumn_ *= 2;
}

void LevelOverview::Publish() { version_.fetch_add(1, std::memory_order_release); }

LevelOverview::Picture LevelOverview::Take(int width) const {
  Picture picture;
  picture.Columns.resize(static_cast<std::size_t>(std::max(width, 0)));
  const std::lock_guard lock(mutex_);
  picture.Done = done_;
  // A source that outgrows its announced length, or has none, is drawn over the frames so far, so
  // Filled stays at 1 until the end.
  const std::int64_t total = done_ ? framesAdded_ : std::max(expectedFrames_, framesAdded_);
  if (total <= 0 || width <= 0) return picture;
  picture.Filled = done_ ? 1.0 : static_cast<double>(framesAdded_) / static_cast<double>(total);
  const auto lastColumn = static_cast<std::int64_t>(columns_.size()) - 1;
  for (int x = 0; x < width; ++x) {
    const std::int64_t first = total * x / width;
    // At least one frame, for pictures wider than the source has frames.
    const std::int64_t end = std::max(total * (x + 1) / width, first + 1);
    float peak = 0;
    double sumSquares = 0;
    std::int64_t samples = 0;
    // Each column counts in the one pixel its start falls in, so a loud
    // column does not smear into its neighbours; a pixel narrower than a
    // column takes the column it lies in.
    std::int64_t from = (first + framesPerColumn_ - 1) / framesPerColumn_;
    const std::int64_t to = std::min((end - 1) / framesPerColumn_, lastColumn);
    // With 100 frames per column, a pixel over frames 130 to 159 gives from 2 and to 1, so it
    // falls back to column 1.
    if (from > to) from = std::min(first / framesPerColumn_, lastColumn);
    for (std::int64_t i = from; i <= std::max(to, from); ++i) {
      const Column& column = columns_[static_cast<std::size_t>(i)];
      peak = std::max(peak, column.Peak);
      sumSquares += column.SumSquares;
      samples += column.Samples;
    }
    Level& level = picture.Columns[static_cast<std::size_t>(x)];
    level.Peak = peak;
    // Dividing the summed squares by the summed samples weighs a partly filled column by what it
    // holds.
    level.Rms = samples > 0 ? static_cast<float>(std::sqrt(sumSquares / static_cast<double>(samples))) : 0.0f;
  }
  return picture;
}
