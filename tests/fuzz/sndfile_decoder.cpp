// The libsndfile driver on arbitrary bytes, from memory: the container's
// header, then the decoding to the end of the data in reads of changing
// sizes. The driver must refuse what it cannot serve, never write past the
// frames it reports, and end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "ByteStream.h"
#include "FormatLimits.h"
#include "FuzzCheck.h"
#include "SndfileDecoder.h"

namespace {

// Enough for a few seconds of sound; a file can promise far more (a FLAC
// frame of a few bytes may stand for 65535 frames of silence), and reading
// it all would only make each run slow.
constexpr std::size_t kMaxFrames = 400000;
constexpr std::size_t kReadSizes[] = {1, 4096, 7, 1000, 5000, 3};
constexpr std::size_t kLargestRead = 5000;
constexpr std::uint8_t kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  // Only what the converting input would hand over.
  if (!SndfileDecoder::Recognises(stream)) return 0;
  SndfileDecoder decoder;
  const bool refused = !decoder.Open(stream).empty();
  FUZZ_CHECK(refused != decoder.IsOpen());
  if (refused) return 0;
  const SndfileDecoder::SoundFormat& format = decoder.Format();
  FUZZ_CHECK(format.Channels == 1 || format.Channels == 2);
  FUZZ_CHECK(IsReadableRate(format.SamplesPerSec));
  FUZZ_CHECK(format.Frames >= -1);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(format.Channels);
  static std::vector<std::uint8_t> block(kLargestRead * 4);
  std::size_t total = 0;
  for (std::size_t n = 0; total < kMaxFrames; ++n) {
    const std::size_t wanted = kReadSizes[n % std::size(kReadSizes)];
    std::fill(block.begin(), block.end(), kUntouched);
    const std::size_t frames = decoder.ReadPcm16(block.data(), wanted);
    FUZZ_CHECK(frames <= wanted);
    for (std::size_t i = frames * frameBytes; i < block.size(); ++i) FUZZ_CHECK(block[i] == kUntouched);
    if (frames == 0) {
      // The end stays the end.
      FUZZ_CHECK(decoder.ReadPcm16(block.data(), wanted) == 0);
      break;
    }
    total += frames;
  }
  return 0;
}
