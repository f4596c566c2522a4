#include "AudioConverter.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "FormatLimits.h"
#include "Mp3Decoder.h"
#include "PcmDecoder.h"
#include "PcmPipeline.h"

namespace {

constexpr std::uint32_t kPrepared = 0x00020000;

// The most one step's buffer may take. Real formats need far less (a step
// of 100 ms at 768000 Hz is 300 KB); the bound stops a rate ratio that no
// real file has from sizing buffers beyond the memory the program may use.
constexpr std::uint64_t kMaxStepBytes = 4 * 1024 * 1024;

bool IsPcmTarget(const WaveFormat& t) {
  return t.FormatTag == kFormatPcm && t.BitsPerSample == 16 && (t.Channels == 1 || t.Channels == 2) &&
         IsReadableRate(t.SamplesPerSec);
}

// The decoder for `source` when one can produce `target`; null otherwise.
std::unique_ptr<SampleDecoder> DecoderFor(const FormatRecord& source, const WaveFormat& target) {
  const WaveFormat f = source.Format();
  if (!IsPcmTarget(target) || (f.Channels != 1 && f.Channels != 2) || !IsReadableRate(f.SamplesPerSec)) {
    return nullptr;
  }
  switch (source.EffectiveTag()) {
    case kFormatMpegLayer3: {
      // Decodes at the stream's own rate only; another rate needs a second
      // stream behind this one.
      if (f.SamplesPerSec != target.SamplesPerSec || !Mp3Decoder::IsStreamRate(f.SamplesPerSec)) return nullptr;
      auto decoder = std::make_unique<Mp3Decoder>(f.SamplesPerSec, f.Channels, f.AvgBytesPerSec);
      if (!decoder->IsReady()) return nullptr;
      return decoder;
    }
    case kFormatPcm:
      if (f.BitsPerSample != 8 && f.BitsPerSample != 16) return nullptr;
      if (f.BlockAlign != f.BitsPerSample / 8 * f.Channels) return nullptr;
      return std::make_unique<PcmDecoder>(
          f.BitsPerSample == 8 ? PcmDecoder::Coding::Unsigned8 : PcmDecoder::Coding::Signed16, f.Channels,
          f.SamplesPerSec);
    case kFormatALaw:
    case kFormatMuLaw:
      if (f.BitsPerSample != 8 || f.SamplesPerSec != target.SamplesPerSec) return nullptr;
      return std::make_unique<PcmDecoder>(
          source.EffectiveTag() == kFormatALaw ? PcmDecoder::Coding::ALaw : PcmDecoder::Coding::MuLaw, f.Channels,
          f.SamplesPerSec);
    default:
      return nullptr;
  }
}

}  // namespace

class ConversionStream {
 public:
  ConversionStream(std::unique_ptr<SampleDecoder> decoder, std::uint32_t sourceRate, const WaveFormat& target)
      : decoder_(std::move(decoder)), pipeline_(target), sourceRate_(sourceRate), target_(target) {}

  // Both sizes are computed in 64 bits from rates within the readable
  // range; a result beyond one step's bound is refused by ConversionSize.
  std::uint64_t SourceBytesFor(std::uint32_t targetBytes) const {
    const std::uint64_t frames = targetBytes / target_.BlockAlign;
    const std::uint64_t sourceFrames = (frames * sourceRate_ + target_.SamplesPerSec - 1) / target_.SamplesPerSec;
    if (sourceFrames > kMaxStepBytes) return kMaxStepBytes + 1;
    return decoder_->SourceBytesFor(static_cast<std::uint32_t>(sourceFrames));
  }

  std::uint64_t TargetBytesFor(std::uint32_t sourceBytes) const {
    const std::uint64_t frames = decoder_->MaxFramesFor(sourceBytes);
    // A resampler may release a little more than the exact ratio at once.
    const std::uint64_t targetFrames = (frames * target_.SamplesPerSec + sourceRate_ - 1) / sourceRate_ + 64;
    return targetFrames * target_.BlockAlign;
  }

  // A rate conversion that has more to give than the queue holds counts
  // as a byte at least, so that steps come to take it.
  std::uint32_t WaitingBytes() const {
    const auto queued = static_cast<std::uint32_t>(pipeline_.QueuedBytes());
    return pipeline_.HasWaiting() ? std::max<std::uint32_t>(queued, 1) : 0;
  }

  void Prepare(const StreamHeader& header) {
    decoder_->Reserve(header.SourceLength);
    pipeline_.Reserve(header.TargetLength, decoder_->MaxFramesFor(header.SourceLength));
  }

  void Convert(StreamHeader& header) {
    if (header.SourceLength > 0) {
      decoder_->Decode(header.Source, header.SourceLength, pipeline_);
    } else if (!pipeline_.HasWaiting()) {
      decoder_->Finish(pipeline_);
      pipeline_.Flush();
    }
    header.SourceLengthUsed = header.SourceLength;
    header.TargetLengthUsed = static_cast<std::uint32_t>(pipeline_.Take(header.Target, header.TargetLength));
  }

 private:
  std::unique_ptr<SampleDecoder> decoder_;
  PcmPipeline pipeline_;
  std::uint32_t sourceRate_;
  WaveFormat target_;
};

void ConversionStreamDeleter::operator()(ConversionStream* stream) const { delete stream; }

int ConversionOpen(ConversionHandle& handle, const FormatRecord& source, const WaveFormat& target) {
  handle.reset();
  try {
    std::unique_ptr<SampleDecoder> decoder = DecoderFor(source, target);
    if (!decoder) return kConversionNotPossible;
    handle.reset(new ConversionStream(std::move(decoder), source.Format().SamplesPerSec, target));
    return kConversionOk;
  } catch (const std::bad_alloc&) {
    return kConversionNoMemory;
  }
}

int ConversionSize(ConversionStream* stream, std::uint32_t input, std::uint32_t& output, SizeDirection direction) {
  if (!stream) return kConversionInvalidHandle;
  const std::uint64_t size =
      direction == SizeDirection::SourceForTarget ? stream->SourceBytesFor(input) : stream->TargetBytesFor(input);
  if (size > kMaxStepBytes) return kConversionInvalidParam;
  output = static_cast<std::uint32_t>(size);
  return kConversionOk;
}

int ConversionWaiting(ConversionStream* stream, std::uint32_t& bytes) {
  if (!stream) return kConversionInvalidHandle;
  bytes = stream->WaitingBytes();
  return kConversionOk;
}

int ConversionPrepareHeader(ConversionStream* stream, StreamHeader& header) {
  if (!stream) return kConversionInvalidHandle;
  if (header.StructSize != sizeof(StreamHeader)) return kConversionInvalidParam;
  try {
    stream->Prepare(header);
  } catch (const std::bad_alloc&) {
    return kConversionNoMemory;
  }
  header.Status |= kPrepared;
  return kConversionOk;
}

int ConversionUnprepareHeader(ConversionStream* stream, StreamHeader& header) {
  if (!stream) return kConversionInvalidHandle;
  if (!(header.Status & kPrepared)) return kConversionUnprepared;
  header.Status &= ~kPrepared;
  return kConversionOk;
}

int ConversionConvert(ConversionStream* stream, StreamHeader& header) {
  // A failed step produces nothing: no earlier output may pass for new.
  header.TargetLengthUsed = 0;
  if (!stream) return kConversionInvalidHandle;
  if (!(header.Status & kPrepared)) return kConversionUnprepared;
  if (header.SourceLength > 0 && !header.Source) return kConversionInvalidParam;
  try {
    stream->Convert(header);
  } catch (const std::bad_alloc&) {
    return kConversionNoMemory;
  } catch (const std::exception&) {
    return kConversionError;
  }
  return kConversionOk;
}

int ConversionClose(ConversionHandle& handle) {
  if (!handle) return kConversionInvalidHandle;
  handle.reset();
  return kConversionOk;
}
