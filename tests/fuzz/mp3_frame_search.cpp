// The MP3 frame search and header parse on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteStream.h"
#include "FuzzCheck.h"
#include "Mp3Frame.h"

namespace {

// Reads the four bytes before end, highest first; end must be at least 4. They are widened before
// the shift, as a byte above 127 shifted by 24 would not fit an int.
std::uint32_t WordBefore(const std::vector<std::uint8_t>& bytes, std::int64_t end) {
  const std::size_t at = static_cast<std::size_t>(end - 4);
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// On success the stream stands right after a header the parser accepts,
// and the next frame's header lies within the bytes.
void CheckFound(const std::vector<std::uint8_t>& bytes, const MemoryStream& stream, const Mp3FrameHeader& header) {
  const std::int64_t position = stream.Position();
  // Checked first because WordBefore needs four bytes. With a header at 0 and a frame distance of
  // 417, position is 4 and at least 421 bytes are needed.
  FUZZ_CHECK(position >= 4 && position - 4 + header.FrameDistance() + 4 <= static_cast<std::int64_t>(bytes.size()));
  Mp3FrameHeader again;
  FUZZ_CHECK(ParseFrameHeader(WordBefore(bytes, position), again, true));
  FUZZ_CHECK(again.SampleRate() == header.SampleRate() && again.BitRateIndex == header.BitRateIndex);
  FUZZ_CHECK(header.RecordedFrameLength() > 0 && header.FrameDistance() > 0);
  const WaveFormat format = Mp3SourceFormat(header).Format();
  FUZZ_CHECK(format.Channels == 1 || format.Channels == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  Mp3FrameHeader header;
  {
    MemoryStream stream(bytes);
    FUZZ_CHECK(Id3v2TagSize(stream) >= 0);
    FUZZ_CHECK(stream.Position() == 0);
    try {
      if (FindFirstFrame(stream, header)) CheckFound(bytes, stream, header);
    } catch (const StreamReadError&) {
      // Running out of bytes is accepted only for inputs under 4 bytes or with a tag size above 0.
      FUZZ_CHECK(size < 4 || Id3v2TagSize(stream) > 0);
    }
  }
  // The result is ignored; any first four bytes just have to get through the parser.
  if (size >= 4) ParseFrameHeader(WordBefore(bytes, 4), header);
  return 0;
}
