#include "Mp3Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct HeaderCase {
  const char* name;
  std::uint32_t word;
  bool valid;
  int channels, bytesPerSecond, rate, frameLength;
};

class FrameHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaders, AreAcceptedAndDerivedAsTheTablesSay) {
  const HeaderCase& c = GetParam();
  Mp3FrameHeader h;
  ASSERT_EQ(ParseFrameHeader(c.word, h), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(h.ChannelCount(), c.channels);
  EXPECT_EQ(h.AvgBytesPerSec(), c.bytesPerSecond);
  EXPECT_EQ(h.SampleRate(), c.rate);
  EXPECT_EQ(h.RecordedFrameLength(), c.frameLength);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FrameHeaders,
    testing::Values(HeaderCase{"Mpeg1At128k", 0xFFFB9064, true, 2, 16000, 44100, 417},
                    HeaderCase{"Padded", 0xFFFB9264, true, 2, 16000, 44100, 418},
                    HeaderCase{"PaddedWithCrc", 0xFFFA9264, true, 2, 16000, 44100, 420},
                    HeaderCase{"Mpeg2Mono", 0xFFF340C4, true, 1, 4000, 22050, 208},
                    HeaderCase{"ElevenSyncBits", 0xFFE39064, false, 0, 0, 0, 0},
                    HeaderCase{"LayerTwo", 0xFFFD9064, false, 0, 0, 0, 0},
                    HeaderCase{"FreeFormatBitRate", 0xFFFB0064, false, 0, 0, 0, 0},
                    HeaderCase{"BitRateIndex15", 0xFFFBF064, false, 0, 0, 0, 0},
                    HeaderCase{"SampleRateIndex3", 0xFFFB9C64, false, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(FrameHeaders, TheDistanceToTheNextFrameHalvesForMpeg2) {
  Mp3FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(0xFFF340C4, h));  // MPEG-2, 32 kbit/s, 22050 Hz
  EXPECT_EQ(h.FrameDistance(), 104);
  EXPECT_EQ(h.SamplesPerFrame(), 576);
  ASSERT_TRUE(ParseFrameHeader(0xFFFA9264, h));
  EXPECT_EQ(h.FrameDistance(), 418);  // the CRC lies inside the frame
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> head, std::size_t total) {
  std::vector<std::uint8_t> bytes(head);
  bytes.resize(total, 0);
  return bytes;
}

TEST(FindFirstFrame, StopsRightAfterTheHeader) {
  MemoryStream stream(Bytes({0x00, 0x12, 0xFF, 0xFB, 0x90, 0x64}, 300));
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_EQ(h.Bytes[0], 0xFF);
  EXPECT_EQ(h.Bytes[3], 0x64);
}

TEST(FindFirstFrame, NeedsMoreThan100BytesAfterTheHeader) {
  MemoryStream exact(Bytes({0xFF, 0xFB, 0x90, 0x64}, 104));
  Mp3FrameHeader h;
  EXPECT_FALSE(FindFirstFrame(exact, h));
  MemoryStream longer(Bytes({0xFF, 0xFB, 0x90, 0x64}, 105));
  EXPECT_TRUE(FindFirstFrame(longer, h));
}

TEST(FindFirstFrame, FindsNothingInBytesWithoutAHeader) {
  MemoryStream stream(Bytes({0xFF, 0xE3, 0x90, 0x64, 0xFF, 0xFD}, 5000));
  Mp3FrameHeader h;
  EXPECT_FALSE(FindFirstFrame(stream, h));
}

TEST(FindFirstFrame, RaisesAReadErrorOnAStreamShorterThanAHeader) {
  MemoryStream stream({0xFF, 0xFB, 0x90});
  Mp3FrameHeader h;
  EXPECT_THROW(FindFirstFrame(stream, h), StreamReadError);
}

// A tag of 300 bytes whose content looks like a 48000 Hz header, followed
// by the real 44100 Hz frame.
std::vector<std::uint8_t> TaggedFile(std::uint8_t flags, std::size_t footer) {
  std::vector<std::uint8_t> bytes{'I', 'D', '3', 4, 0, flags, 0, 0, 2, 44};  // 2 x 128 + 44 = 300
  std::vector<std::uint8_t> body(300 + footer, 0);
  body[50] = 0xFF;
  body[51] = 0xFB;
  body[52] = 0x94;
  body[53] = 0x64;
  bytes.insert(bytes.end(), body.begin(), body.end());
  for (std::uint8_t b : {0xFF, 0xFB, 0x90, 0x64}) bytes.push_back(b);
  bytes.resize(bytes.size() + 500, 0);
  return bytes;
}

TEST(FindFirstFrame, SkipsAnId3v2TagAtTheStart) {
  for (const auto& [flags, footer] : {std::pair<std::uint8_t, std::size_t>{0, 0}, {0x10, 10}}) {
    MemoryStream stream(TaggedFile(flags, footer));
    Mp3FrameHeader h;
    ASSERT_TRUE(FindFirstFrame(stream, h));
    EXPECT_EQ(h.SampleRate(), 44100);
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(10 + 300 + footer + 4));
  }
}

TEST(FindFirstFrame, SearchesATagThatClaimsMoreThanTheFileHolds) {
  std::vector<std::uint8_t> bytes = TaggedFile(0, 0);
  bytes[6] = 0x7F;  // far beyond the end
  MemoryStream stream(bytes);
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(h.SampleRate(), 48000);  // the look-alike inside the tag
}

TEST(Mp3SourceFormat, IsTheLayer3RecordOfTheFirstFrame) {
  Mp3FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(0xFFFB9264, h));
  const FormatRecord r = Mp3SourceFormat(h);
  const WaveFormat f = r.Format();
  EXPECT_EQ(f.FormatTag, 85);
  EXPECT_EQ(f.Channels, 2);
  EXPECT_EQ(f.SamplesPerSec, 44100u);
  EXPECT_EQ(f.AvgBytesPerSec, 16000u);
  EXPECT_EQ(f.BlockAlign, 1);
  EXPECT_EQ(f.BitsPerSample, 0);
  EXPECT_EQ(f.ExtraSize, 12);
  EXPECT_EQ(r.Word(18), 1);
  EXPECT_EQ(r.Long(20), 1u);
  EXPECT_EQ(r.Word(24), 418);
  EXPECT_EQ(r.Word(26), 1);
  EXPECT_EQ(r.Word(28), 1393);
}

}  // namespace
