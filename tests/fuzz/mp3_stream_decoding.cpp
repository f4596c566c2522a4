// The converting input's decoding of what the MP3 frame search finds. Few
// inputs get past the search on their own (it wants frames that agree), so
// the first two bytes choose a Layer III header, which heads the first
// three frames with the input's next bytes inside them; the rest of the
// input follows as it is (more frames, other headers, damage). The decoder,
// the rate conversion behind it and the input's blocks then see what the
// fuzzer makes of a stream that has started.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ConvertingInputBlocks.h"
#include "FileErrors.h"
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "Mp3Frame.h"
#include "TMacmMP3In.h"

namespace {

// A few seconds of sound; reading more would only make each run slow.
constexpr int kMaxBlocks = 200;
constexpr int kPlantedFrames = 3;

// A Layer III header with table entries for its bit rate and sample rate,
// whatever the two bytes: MPEG-1 or 2, a CRC or none, any mode.
std::uint32_t HeaderWord(std::uint8_t a, std::uint8_t b) {
  const std::uint32_t version = a & 1;
  const std::uint32_t bitRate = 1 + ((a >> 1) & 15) % 14;
  const std::uint32_t sampleRate = ((a >> 5) & 3) % 3;
  const std::uint32_t padding = a >> 7;
  const std::uint32_t protection = b & 1;
  const std::uint32_t mode = (b >> 1) & 3;
  const std::uint32_t modeExtension = (b >> 3) & 3;
  return 0xFFFu << 20 | version << 19 | 1u << 17 | protection << 16 | bitRate << 12 | sampleRate << 10 | padding << 9 |
         mode << 6 | modeExtension << 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFiles files;
  if (size < 2) return 0;
  const std::uint32_t word = HeaderWord(data[0], data[1]);
  Mp3FrameHeader header;
  FUZZ_CHECK(ParseFrameHeader(word, header));
  const auto payload = static_cast<std::size_t>(header.FrameDistance()) - 4;
  std::string stream;
  std::size_t at = 2;
  for (int frame = 0; frame < kPlantedFrames; ++frame) {
    for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>(word >> shift);
    const std::size_t taken = std::min(payload, size - at);
    stream.append(reinterpret_cast<const char*>(data + at), taken);
    stream.append(payload - taken, '\0');
    at += taken;
  }
  stream.append(reinterpret_cast<const char*>(data + at), size - at);

  TMacmMP3In input;
  input.SetFileName(files.Write("input.mp3", reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
  input.SetOutChannels((data[1] >> 5) & 1 ? wioMono : wioStereo);
  try {
    // The planted frames are found where they start.
    FUZZ_CHECK(input.OpenSource());
    FUZZ_CHECK(input.Kind() == TMacmMP3In::SourceKind::Mp3);
    FUZZ_CHECK(input.DataStart == 4);
    FUZZ_CHECK(input.SourceSamplesPerSec() == header.SampleRate());
    if (!input.Restart()) return 0;
    ReadCheckedBlocks(input, kMaxBlocks);
    // An MP3 stream announces no length to fall short of.
    FUZZ_CHECK(!input.EndedBeforeAnnounced());
    FUZZ_CHECK(!input.DataBeyondEnd());
  } catch (const EFilerError&) {
  }
  return 0;
}
