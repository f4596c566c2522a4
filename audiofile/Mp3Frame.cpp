#include "Mp3Frame.h"

namespace {

// Layer III bit rates in kbit/s for indices 1 to 14; 0 (free format) and 15
// have no entry.
constexpr std::int32_t kBitRates[2][15] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // MPEG-2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};  // MPEG-1
constexpr std::int32_t kSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

std::uint32_t Field(std::uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }

}  // namespace

std::int32_t Mp3FrameHeader::BitRate() const { return kBitRates[Version][BitRateIndex]; }
std::int32_t Mp3FrameHeader::SampleRate() const { return kSampleRates[Version][SampleRateIndex]; }
std::int32_t Mp3FrameHeader::ChannelCount() const { return Mode == 3 ? 1 : 2; }
std::int32_t Mp3FrameHeader::AvgBytesPerSec() const { return BitRate() * 1000 / 8; }

std::int32_t Mp3FrameHeader::RecordedFrameLength() const {
  return BitRate() * 144000 / SampleRate() + Padding + (Protection == 0 ? 2 : 0);
}

std::int32_t Mp3FrameHeader::FrameDistance() const {
  // A CRC lies inside the frame; the lower sampling frequencies carry half
  // the samples per frame and so half the bytes at the same bit rate.
  return BitRate() * (Version == 1 ? 144000 : 72000) / SampleRate() + Padding;
}

std::int32_t Mp3FrameHeader::SamplesPerFrame() const { return Version == 1 ? 1152 : 576; }

bool ParseFrameHeader(std::uint32_t word, Mp3FrameHeader& header) {
  if (Field(word, 20, 12) != 0xFFF || Field(word, 17, 2) != 1) return false;
  Mp3FrameHeader h;
  h.Sync = static_cast<std::int32_t>(Field(word, 20, 12));
  h.Version = static_cast<std::int32_t>(Field(word, 19, 1));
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
  if (h.BitRateIndex == 0 || h.BitRateIndex == 15 || h.SampleRateIndex == 3) return false;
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
  const std::int64_t tag = Id3v2TagSize(stream);
  if (tag > 0 && stream.Position() + tag + 4 <= stream.Size()) stream.Seek(stream.Position() + tag);

  std::uint8_t bytes[4];
  if (stream.Read(bytes, 4) != 4) throw StreamReadError();
  std::uint32_t word = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                       static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  const std::int64_t size = stream.Size();
  for (;;) {
    // Only a candidate with more than 100 bytes after it counts.
    if (stream.Position() + 100 >= size) return false;
    if (ParseFrameHeader(word, header)) return true;
    std::uint8_t next;
    if (stream.Read(&next, 1) != 1) return false;
    word = word << 8 | next;
  }
}

bool FindFrameSequence(ByteStream& stream, Mp3FrameHeader& header) {
  for (;;) {
    if (stream.Size() - stream.Position() < 4 || !FindFirstFrame(stream, header)) return false;
    const std::int64_t afterHeader = stream.Position();
    stream.Seek(afterHeader - 4 + header.FrameDistance());
    std::uint8_t b[4];
    Mp3FrameHeader next;
    if (stream.Read(b, 4) == 4 &&
        ParseFrameHeader(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                             static_cast<std::uint32_t>(b[2]) << 8 | b[3],
                         next)) {
      stream.Seek(afterHeader);
      return true;
    }
    stream.Seek(afterHeader - 3);  // search on from the byte after the candidate's first
  }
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
