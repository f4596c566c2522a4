#include "Mp3Frame.h"

#include <optional>

namespace {

// Layer III bit rates in kbit/s for indices 1 to 14; 0 (free format) and 15
// have no entry.
constexpr std::int32_t kBitRates[2][15] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // MPEG-2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};  // MPEG-1
constexpr std::int32_t kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

std::uint32_t Field(std::uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }

// The bytes of one frame per kbit/s of bit rate, times the sample rate.
std::int32_t BytesPerKbit(std::int32_t version) { return version == 1 ? 144000 : 72000; }

// The longest free-format frame the decoder takes.
constexpr std::int64_t kMaxFreeFrameLength = 3456;
// The bits of a header that may change from frame to frame of one
// free-format stream: padding, private and mode extension.
constexpr std::uint32_t kFrameToFrameBits = 1u << 9 | 1u << 8 | 3u << 4;

std::uint32_t Word(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

// The header word at `at`; nothing when the stream ends before its 4 bytes.
std::optional<std::uint32_t> WordAt(ByteStream& stream, std::int64_t at) {
  std::uint8_t bytes[4];
  if (!stream.Seek(at) || stream.Read(bytes, 4) != 4) return std::nullopt;
  return Word(bytes);
}

// Whether a header of a fixed-rate stream at `at` can follow `previous`.
bool AgreeingHeaderAt(ByteStream& stream, std::int64_t at, const Mp3FrameHeader& previous, Mp3FrameHeader& next) {
  const std::optional<std::uint32_t> word = WordAt(stream, at);
  return word && ParseFrameHeader(*word, next) && next.Version == previous.Version &&
         next.HalfRates == previous.HalfRates && next.SampleRateIndex == previous.SampleRateIndex &&
         next.ChannelCount() == previous.ChannelCount();
}

// A fixed-rate frame at `at` counts when the next frame's header agrees
// with it, and the one after that too where the stream holds it.
bool FixedRateFrameFollows(ByteStream& stream, std::int64_t at, const Mp3FrameHeader& candidate) {
  const std::int64_t second = at + candidate.FrameDistance();
  Mp3FrameHeader next;
  if (!AgreeingHeaderAt(stream, second, candidate, next)) return false;
  const std::int64_t third = second + next.FrameDistance();
  Mp3FrameHeader after;
  return third + 4 > stream.Size() || AgreeingHeaderAt(stream, third, next, after);
}

// A free-format frame at `at` counts when the same header (but for the bits
// that change from frame to frame) follows within the longest frame, and
// again after a frame of the same length where the stream holds it. Sets
// the candidate's frame length.
bool FreeFormatFrameFollows(ByteStream& stream, std::int64_t at, std::uint32_t word, Mp3FrameHeader& candidate) {
  std::uint8_t window[kMaxFreeFrameLength + 8];
  if (!stream.Seek(at + 4)) return false;
  const std::size_t got = stream.Read(window, sizeof window);
  // A frame holds at least its side information; nothing shorter is taken.
  for (std::size_t offset = 32; offset + 4 <= got; ++offset) {
    const std::uint32_t next = Word(window + offset);
    if ((next & ~kFrameToFrameBits) != (word & ~kFrameToFrameBits)) continue;
    const std::int64_t second = at + 4 + static_cast<std::int64_t>(offset);
    const std::int32_t length = static_cast<std::int32_t>(second - at) - candidate.Padding;
    const std::int64_t third = second + length + static_cast<std::int64_t>(Field(next, 9, 1));
    if (third + 4 <= stream.Size()) {
      const std::optional<std::uint32_t> after = WordAt(stream, third);
      if (!after || (*after & ~kFrameToFrameBits) != (word & ~kFrameToFrameBits)) continue;
    }
    candidate.FreeFrameLength = length;
    return true;
  }
  return false;
}

}  // namespace

std::int32_t Mp3FrameHeader::BitRate() const {
  if (IsFreeFormat()) return FreeFrameLength * SampleRate() / BytesPerKbit(Version);
  return kBitRates[Version][BitRateIndex];
}
std::int32_t Mp3FrameHeader::SampleRate() const { return kSampleRates[Version][SampleRateIndex] >> HalfRates; }
std::int32_t Mp3FrameHeader::ChannelCount() const { return Mode == 3 ? 1 : 2; }
std::int32_t Mp3FrameHeader::AvgBytesPerSec() const { return BitRate() * 1000 / 8; }

std::int32_t Mp3FrameHeader::RecordedFrameLength() const {
  return BitRate() * 144000 / SampleRate() + Padding + (Protection == 0 ? 2 : 0);
}

std::int32_t Mp3FrameHeader::FrameDistance() const {
  if (IsFreeFormat()) return FreeFrameLength + Padding;
  // A CRC lies inside the frame; the lower sampling frequencies carry half
  // the samples per frame and so half the bytes at the same bit rate.
  return BitRate() * BytesPerKbit(Version) / SampleRate() + Padding;
}

std::int32_t Mp3FrameHeader::SamplesPerFrame() const { return Version == 1 ? 1152 : 576; }

bool ParseFrameHeader(std::uint32_t word, Mp3FrameHeader& header, bool allowFreeFormat) {
  // The version's 01 is reserved.
  if (Field(word, 21, 11) != 0x7FF || Field(word, 19, 2) == 1 || Field(word, 17, 2) != 1) return false;
  Mp3FrameHeader h;
  h.Sync = static_cast<std::int32_t>(Field(word, 21, 11));
  h.Version = static_cast<std::int32_t>(Field(word, 19, 1));
  h.HalfRates = Field(word, 20, 1) == 0 ? 1 : 0;
  h.Layer = static_cast<std::int32_t>(Field(word, 17, 2));
  h.Protection = static_cast<std::int32_t>(Field(word, 16, 1));
  h.BitRateIndex = static_cast<std::int32_t>(Field(word, 12, 4));
  h.SampleRateIndex = static_cast<std::int32_t>(Field(word, 10, 2));
  h.Padding = static_cast<std::int32_t>(Field(word, 9, 1));
  h.Private = static_cast<std::int32_t>(Field(word, 8, 1));
  h.Mode = static_cast<std::int32_t>(Field(word, 6, 2));
  h.ModeExtension = static_cast<std::int32_t>(Field(word, 4, 2));
  h.Copyright = static_cast<std::int32_t>(Field(word, 3, 1));
  h.Original = static_cast<std::int32_t>(Field(word, 2, 1));
  h.Emphasis = static_cast<std::int32_t>(Field(word, 0, 2));
  // Without a table entry there is no bit rate or sample rate to derive a
  // frame length from: such a word is not taken as a header.
  if ((h.BitRateIndex == 0 && !allowFreeFormat) || h.BitRateIndex == 15 || h.SampleRateIndex == 3) return false;
  for (int i = 0; i < 4; ++i) h.Bytes[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
  header = h;
  return true;
}

std::int64_t Id3v2TagSize(ByteStream& stream) {
  const std::int64_t start = stream.Position();
  std::uint8_t tag[10];
  const std::size_t got = stream.Read(tag, sizeof tag);
  stream.Seek(start);
  if (got < sizeof tag || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3') return 0;
  // Version bytes are below 0xFF and the size is four 7-bit bytes.
  if (tag[3] == 0xFF || tag[4] == 0xFF) return 0;
  std::int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (tag[i] & 0x80) return 0;
    size = size << 7 | tag[i];
  }
  const bool hasFooter = (tag[5] & 0x10) != 0;
  return 10 + size + (hasFooter ? 10 : 0);
}

bool FindFirstFrame(ByteStream& stream, Mp3FrameHeader& header) {
  // A tag's pictures and texts are full of sync-like bytes; a tag that
  // claims more than the file holds is searched like other bytes.
  for (std::int64_t tag; (tag = Id3v2TagSize(stream)) > 0 && stream.Position() + tag + 4 <= stream.Size();) {
    stream.Seek(stream.Position() + tag);
  }
  const std::int64_t searchEnd = stream.Position() + kFrameSearchBytes;
  std::uint8_t bytes[4];
  if (stream.Read(bytes, 4) != 4) throw StreamReadError();
  std::uint32_t word = Word(bytes);
  for (std::int64_t at = stream.Position() - 4; at <= searchEnd; ++at) {
    Mp3FrameHeader candidate;
    if (ParseFrameHeader(word, candidate, true)) {
      const bool follows = candidate.IsFreeFormat() ? FreeFormatFrameFollows(stream, at, word, candidate)
                                                    : FixedRateFrameFollows(stream, at, candidate);
      stream.Seek(at + 4);
      if (follows) {
        header = candidate;
        return true;
      }
    }
    std::uint8_t next;
    if (stream.Read(&next, 1) != 1) return false;
    word = word << 8 | next;
  }
  return false;
}

FormatRecord Mp3SourceFormat(const Mp3FrameHeader& h) {
  FormatRecord record;
  WaveFormat f;
  f.FormatTag = kFormatMpegLayer3;
  f.Channels = static_cast<std::uint16_t>(h.ChannelCount());
  f.SamplesPerSec = static_cast<std::uint32_t>(h.SampleRate());
  f.AvgBytesPerSec = static_cast<std::uint32_t>(h.AvgBytesPerSec());
  f.BlockAlign = 1;
  f.BitsPerSample = 0;
  f.ExtraSize = 12;
  record.SetFormat(f);
  record.SetWord(18, 1);  // ID: MPEG
  record.SetLong(20, static_cast<std::uint32_t>(h.Padding));
  record.SetWord(24, static_cast<std::uint16_t>(h.RecordedFrameLength()));
  record.SetWord(26, 1);     // frames per block
  record.SetWord(28, 1393);  // codec delay
  return record;
}
