#include "Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>

namespace {

constexpr std::uint32_t kStreamRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

struct Mp3Decoder::Handle {
  mpg123_handle* mh = nullptr;
  long rate = 0;
  int channels = 0;
  bool finished = false;
  // One read's worth of samples: mpg123 never hands out more than a few
  // frames at once, and the loop reads until it has nothing left.
  std::int16_t buffer[1152 * 2 * 4];

  ~Handle() {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
  }
};

bool Mp3Decoder::IsStreamRate(std::uint32_t rate) {
  return std::find(std::begin(kStreamRates), std::end(kStreamRates), rate) != std::end(kStreamRates);
}

Mp3Decoder::Mp3Decoder(std::uint32_t rate, int channels, std::uint32_t avgBytesPerSec)
    : handle_(std::make_unique<Handle>()),
      rate_(rate),
      // The byte rate only sizes the steps. A WAV file's header may claim
      // any value; the Layer III range (8 to 640 kbit/s, free format
      // included) keeps a step within a few frames.
      avgBytesPerSec_(std::clamp<std::uint32_t>(avgBytesPerSec, 1000, 80000)),
      samplesPerFrame_(rate >= 32000 ? 1152 : 576) {
  handle_->rate = rate;
  handle_->channels = channels;
  int error = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (!mh) return;
  handle_->mh = mh;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  // Rate conversion is ours, at high quality; the decoder's own is crude.
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  mpg123_format_none(mh);
  for (std::uint32_t r : kStreamRates)
    mpg123_format(mh, static_cast<long>(r), MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) != MPG123_OK) {
    mpg123_delete(mh);
    handle_->mh = nullptr;
  }
}

Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::IsReady() const { return handle_->mh != nullptr; }

std::uint32_t Mp3Decoder::SourceBytesFor(std::uint32_t frames) const {
  const std::uint32_t mpegFrames = (frames + samplesPerFrame_ - 1) / samplesPerFrame_;
  const std::uint64_t frameBytes =
      std::uint64_t{avgBytesPerSec_} * samplesPerFrame_ / std::max<std::uint32_t>(rate_, 1);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, mpegFrames * frameBytes));
}

std::uint32_t Mp3Decoder::MaxFramesFor(std::uint32_t bytes) const {
  // The shortest frames are those of the lowest bit rate (32 kbit/s for
  // MPEG-1, 8 for MPEG-2); two more for frames begun in earlier steps.
  const std::uint32_t lowestKbps = samplesPerFrame_ == 1152 ? 32 : 8;
  const std::uint32_t shortest = std::max<std::uint32_t>(
      1, lowestKbps * (samplesPerFrame_ == 1152 ? 144000 : 72000) / std::max<std::uint32_t>(rate_, 1));
  return (bytes / shortest + 2) * samplesPerFrame_;
}

void Mp3Decoder::Drain(PcmPipeline& output) {
  mpg123_handle* mh = handle_->mh;
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(mh, handle_->buffer, sizeof handle_->buffer, &done);
    if (result == MPG123_NEW_FORMAT) {
      int encoding = 0;
      mpg123_getformat(mh, &handle_->rate, &handle_->channels, &encoding);
    }
    if (done > 0) {
      const std::size_t frames = done / (sizeof(std::int16_t) * static_cast<std::size_t>(handle_->channels));
      output.Push(handle_->buffer, frames, static_cast<std::uint32_t>(handle_->rate), handle_->channels);
    }
    if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0)) continue;
    // Need more input, the end of the stream, or damage the decoder cannot
    // get past in this block: what remains waits for the next block.
    return;
  }
}

void Mp3Decoder::Decode(const std::uint8_t* data, std::size_t length, PcmPipeline& output) {
  if (!handle_->mh || handle_->finished) return;
  mpg123_feed(handle_->mh, data, length);
  Drain(output);
}

void Mp3Decoder::Finish(PcmPipeline& output) {
  if (!handle_->mh || handle_->finished) return;
  Drain(output);
  handle_->finished = true;
}
