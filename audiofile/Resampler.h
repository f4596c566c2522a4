// Sample-rate conversion of interleaved 16-bit PCM, high quality, without
// dither so the same input always gives the same output.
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

  // Takes all `frames` frames and appends what comes out to `output`.
  void Process(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output);
  // Appends everything still held back; the stream is finished afterwards.
  void Flush(std::vector<std::int16_t>& output);

  double Ratio() const { return ratio_; }

 private:
  void Run(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  unsigned channels_;
  double ratio_;
};
