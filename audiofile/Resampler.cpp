#include "Resampler.h"

#include <soxr.h>

#include <stdexcept>
#include <string>

struct Resampler::Handle {
  soxr_t soxr = nullptr;
  ~Handle() {
    if (soxr) soxr_delete(soxr);
  }
};

Resampler::Resampler(double inputRate, double outputRate, unsigned channels)
    : handle_(std::make_unique<Handle>()), channels_(channels), ratio_(outputRate / inputRate) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  handle_->soxr = soxr_create(inputRate, outputRate, channels, &error, &io, &quality, nullptr);
  if (error || !handle_->soxr) throw std::runtime_error(std::string("resampler: ") + soxr_strerror(error));
}

Resampler::~Resampler() = default;

std::size_t Resampler::Process(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output,
                               std::size_t limit) {
  bool finished = false;
  return frames > 0 ? Run(input, frames, output, limit, finished) : 0;
}

bool Resampler::Flush(std::vector<std::int16_t>& output, std::size_t limit) {
  bool finished = false;
  Run(nullptr, 0, output, limit, finished);
  return finished;
}

std::size_t Resampler::Run(const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& output,
                           std::size_t limit, bool& finished) {
  // Room for what this input can give at most; soxr takes no more input than
  // it has room to write, so the loop runs until all of it is used (and, when
  // flushing, until nothing more comes), or until the output reaches its
  // limit.
  std::size_t taken = 0;
  for (;;) {
    const std::size_t room = static_cast<std::size_t>(static_cast<double>(frames) * ratio_) + 1024;
    const std::size_t start = output.size();
    output.resize(start + room * channels_);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t error = soxr_process(handle_->soxr, input, frames, &used, output.data() + start, room, &made);
    output.resize(start + made * channels_);
    if (error) throw std::runtime_error(std::string("resampler: ") + error);
    if (input) {
      input += used * channels_;
      frames -= used;
      taken += used;
      if (frames == 0) return taken;
    } else if (made == 0) {
      finished = true;
      return taken;
    }
    if (output.size() >= limit) return taken;
  }
}
