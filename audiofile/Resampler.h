// Sample-rate conversion of interleaved 16-bit PCM, high quality, without
// dither so the same input always gives the same output.
//
// The output can be bounded: a conversion from a rate of a few hertz gives
// tens of thousands of frames for each frame it takes, and holds back
// seconds of input until its stream ends, so a caller that keeps memory
// bounded takes the output in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Resampler {
 public:
  Resampler(double inputRate, double outputRate, unsigned channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Takes the `frames` frames, appending what comes out to `output`, and
  // returns how many it took: all of them, or fewer once `output` holds
  // `limit` samples or more.
  std::size_t Process(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output,
                      std::size_t limit);
  // Appends what is still held back until nothing more comes, and returns
  // true then: the stream is finished. False when `output` reached `limit`
  // samples first; the next call goes on from there.
  bool Flush(std::vector<std::int16_t>& output, std::size_t limit);

  double Ratio() const { return ratio_; }

 private:
  // The frames taken; with no input, whether the flush has ended.
  std::size_t Run(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output, std::size_t limit,
                  bool& finished);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  unsigned channels_;
  double ratio_;
};
