/*
 * Checks how MP3 frame headers are parsed, how the first frame of a stream is found, and how its
 * format record is built. Hand-written header words go straight to ParseFrameHeader, or are laid
 * out by small builders into byte streams that FindFirstFrame searches through a MemoryStream.
 * Frame bodies are zero filled, so nothing is decoded: only header bits and the distances between
 * headers decide the results. The builders must therefore place headers exactly where the previous
 * header says the next frame begins, or a stream meant to be found would be passed over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Mp3Frame.h"

namespace {

// The word holds the four header bytes with the first one on top, so 0xFFFB9064 stands for FF FB
// 90 64 in a file. Refused words leave the numbers at 0, which are not compared.
struct HeaderCase {
  const char* name;
  std::uint32_t word;
  bool valid;
  int channels, bytesPerSecond, rate, frameLength;
};

class FrameHeaders : public testing::TestWithParam<HeaderCase> {};

// A refused word ends the test right after the parse result, so nothing is required of the
// header's contents after a failed parse.
TEST_P(FrameHeaders, AreAcceptedAndDerivedAsTheTablesSay) {
  const HeaderCase& c = GetParam();
  Mp3FrameHeader h;
  ASSERT_EQ(ParseFrameHeader(c.word, h), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(h.ChannelCount(), c.channels);
  EXPECT_EQ(h.AvgBytesPerSec(), c.bytesPerSecond);
  EXPECT_EQ(h.SampleRate(), c.rate);
  // This length is 144 x bit rate / sample rate rounded down, plus the padding byte and two bytes
  // for a CRC: 144 x 128000 / 44100 gives 417, padded 418, with CRC 420. The factor stays 144 for
  // MPEG-2 and 2.5 too, so there it is not the step to the next header.
  EXPECT_EQ(h.RecordedFrameLength(), c.frameLength);
}

INSTANTIATE_TEST_SUITE_P(Words, FrameHeaders,
                         testing::Values(HeaderCase{"Mpeg1At128k", 0xFFFB9064, true, 2, 16000, 44100, 417},
                                         HeaderCase{"Padded", 0xFFFB9264, true, 2, 16000, 44100, 418},
                                         HeaderCase{"PaddedWithCrc", 0xFFFA9264, true, 2, 16000, 44100, 420},
                                         HeaderCase{"Mpeg2Mono", 0xFFF340C4, true, 1, 4000, 22050, 208},
                                         HeaderCase{"Mpeg25At11025", 0xFFE39064, true, 2, 10000, 11025, 1044},
                                         HeaderCase{"Mpeg25MonoAt8000", 0xFFE318C4, true, 1, 1000, 8000, 144},
                                         HeaderCase{"Mpeg25At12000", 0xFFE3B464, true, 2, 14000, 12000, 1344},
                                         HeaderCase{"ReservedVersion", 0xFFEB9064, false, 0, 0, 0, 0},
                                         HeaderCase{"TenSyncBits", 0xFFC39064, false, 0, 0, 0, 0},
                                         HeaderCase{"LayerTwo", 0xFFFD9064, false, 0, 0, 0, 0},
                                         HeaderCase{"FreeFormatBitRate", 0xFFFB0064, false, 0, 0, 0, 0},
                                         HeaderCase{"BitRateIndex15", 0xFFFBF064, false, 0, 0, 0, 0},
                                         HeaderCase{"SampleRateIndex3", 0xFFFB9C64, false, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Layer III frames of MPEG-2 and 2.5 hold 576 samples instead of 1152, so the step uses 72 in
// place of 144: 72 x 32000 / 22050 gives 104, where the recorded length of the same word is 208.
TEST(FrameHeaders, TheDistanceToTheNextFrameHalvesForMpeg2) {
  Mp3FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(0xFFF340C4, h));  // MPEG-2, 32 kbit/s, 22050 Hz
  EXPECT_EQ(h.FrameDistance(), 104);
  EXPECT_EQ(h.SamplesPerFrame(), 576);
  ASSERT_TRUE(ParseFrameHeader(0xFFE318C4, h));  // MPEG 2.5, 8 kbit/s, 8000 Hz
  EXPECT_EQ(h.FrameDistance(), 72);
  EXPECT_EQ(h.SamplesPerFrame(), 576);
  ASSERT_TRUE(ParseFrameHeader(0xFFFA9264, h));
  EXPECT_EQ(h.FrameDistance(), 418);  // the CRC lies inside the frame
}

using Bytes = std::vector<std::uint8_t>;

// Writes the highest byte first, the order in which a header stands in a stream, whatever the byte
// order of the machine.
void Append(Bytes& bytes, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

// `count` frames of 128 kbit/s at 44100 Hz (417 bytes each, no padding)
// after `head`, with `word` as each frame's header.
Bytes Frames(Bytes head, int count, std::uint32_t word = 0xFFFB9064) {
  for (int i = 0; i < count; ++i) {
    Append(head, word);
    // Four header bytes and 413 zeros make the 417 bytes; zeros cannot be mistaken for a sync
    // word.
    head.resize(head.size() + 413, 0);
  }
  return head;
}

// Two junk bytes and the four of the header put the position at 6, so a caller goes on with the
// frame's body and takes the header from Bytes.
TEST(FindFirstFrame, StopsRightAfterTheHeader) {
  MemoryStream stream(Frames({0x00, 0x12}, 3));
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_EQ(h.Bytes[0], 0xFF);
  EXPECT_EQ(h.Bytes[3], 0x64);
}

struct FollowerCase {
  const char* name;
  Bytes bytes;
  bool found;
};

class Followers : public testing::TestWithParam<FollowerCase> {};

// One sync-like word is no evidence: the frame counts when the next frame's
// header agrees with it (and the third's, where the stream holds one).
TEST_P(Followers, DecideWhetherAHeaderStartsAStream) {
  MemoryStream stream(GetParam().bytes);
  Mp3FrameHeader h;
  EXPECT_EQ(FindFirstFrame(stream, h), GetParam().found);
}

// A frame, then a frame with the header `second` where the stream ends.
Bytes WithSecond(std::uint32_t second) {
  Bytes bytes = Frames({}, 1);
  Append(bytes, second);
  // The stream ends at 834 bytes, so no third header is there to be compared. That holds for a
  // second frame of 160 kbit/s too, whose follower would start at 417 + 522 = 939.
  bytes.resize(bytes.size() + 413, 0);
  return bytes;
}

// Frames with the headers `words`, each `distance` bytes long.
Bytes Distanced(const std::vector<std::uint32_t>& words, std::size_t distance) {
  Bytes bytes;
  for (const std::uint32_t word : words) {
    Append(bytes, word);
    // The distance must be the one the headers themselves imply, and at least 4, since the
    // subtraction is unsigned.
    bytes.resize(bytes.size() + distance - 4, 0);
  }
  return bytes;
}

// A follower may change its bit rate, but not its sample rate, its MPEG version or from stereo to
// mono. In the last case two frames agree and the third header, at byte 834, says 48000 Hz; that
// alone turns the stream down.
INSTANTIATE_TEST_SUITE_P(
    Streams, Followers,
    testing::Values(FollowerCase{"LoneHeader", Frames({}, 1), false},
                    FollowerCase{"LoneHeaderAndMoreBytes",
                                 [] {
                                   Bytes b = Frames({}, 1);
                                   b.resize(5000, 0);
                                   return b;
                                 }(),
                                 false},
                    FollowerCase{"TwoFrames", Frames({}, 2), true},
                    FollowerCase{"SecondAtAnotherBitRate", WithSecond(0xFFFBA064), true},
                    FollowerCase{"SecondAtAnotherRate", WithSecond(0xFFFB9464), false},
                    FollowerCase{"SecondMono", WithSecond(0xFFFB90C4), false},
                    FollowerCase{"SecondMpeg2", WithSecond(0xFFF39064), false},
                    FollowerCase{"SecondMpeg25", WithSecond(0xFFE39064), false},
                    FollowerCase{"Mpeg25Frames", Distanced({0xFFE318C4, 0xFFE318C4, 0xFFE318C4}, 72), true},
                    // MPEG-2 at 16000 Hz, 36 bytes a frame, then the same
                    // indices in MPEG 2.5 (8000 Hz).
                    FollowerCase{"Mpeg2ThenMpeg25", Distanced({0xFFF318C4, 0xFFE318C4}, 36), false},
                    FollowerCase{"ThirdThatDisagrees",
                                 [] {
                                   Bytes b = Frames({}, 2);
                                   Append(b, 0xFFFB9464);
                                   b.resize(b.size() + 2000, 0);
                                   return b;
                                 }(),
                                 false}),
    [](const testing::TestParamInfo<FollowerCase>& info) { return info.param.name; });

// The first four bytes are a valid MPEG 2.5 header, but 522 bytes on there are only zeros. The FF
// FD after it has the sync bits of Layer II, which is refused.
TEST(FindFirstFrame, FindsNothingInBytesWithoutAHeader) {
  Bytes bytes{0xFF, 0xE3, 0x90, 0x64, 0xFF, 0xFD};
  bytes.resize(5000, 0);
  MemoryStream stream(bytes);
  Mp3FrameHeader h;
  EXPECT_FALSE(FindFirstFrame(stream, h));
}

// Too few bytes for one header raise an error instead of returning false, so callers have two
// kinds of failure to handle.
TEST(FindFirstFrame, RaisesAReadErrorOnAStreamShorterThanAHeader) {
  MemoryStream stream({0xFF, 0xFB, 0x90});
  Mp3FrameHeader h;
  EXPECT_THROW(FindFirstFrame(stream, h), StreamReadError);
}

TEST(FindFirstFrame, GivesUpABoundedStretchPastTheTags) {
  // The filler 0x55 holds no sync bits, so only the length of the junk decides; 1000 bytes to
  // either side keep the test off the exact limit.
  for (const std::int64_t junk : {kFrameSearchBytes - 1000, kFrameSearchBytes + 1000}) {
    MemoryStream stream(Frames(Bytes(static_cast<std::size_t>(junk), 0x55), 3));
    Mp3FrameHeader h;
    EXPECT_EQ(FindFirstFrame(stream, h), junk < kFrameSearchBytes) << junk;
  }
}

// A tag of 300 bytes whose content looks like a 48000 Hz header, followed
// by the real 44100 Hz frames.
Bytes TaggedFile(std::uint8_t flags, std::size_t footer) {
  Bytes bytes{'I', 'D', '3', 4, 0, flags, 0, 0, 2, 44};  // 2 x 128 + 44 = 300
  // The size in an ID3v2 tag counts neither its 10-byte header nor its footer, so the footer's
  // bytes come on top of the 300.
  Bytes body(300 + footer, 0);
  body[50] = 0xFF;
  body[51] = 0xFB;
  body[52] = 0x94;
  body[53] = 0x64;
  bytes.insert(bytes.end(), body.begin(), body.end());
  return Frames(bytes, 3);
}

// Flag 0x10 announces a footer of 10 bytes. The real header then ends at 324 instead of 314; a
// search that ignored the tag would meet the 48000 Hz word at byte 60 first.
TEST(FindFirstFrame, SkipsAnId3v2TagAtTheStart) {
  for (const auto& [flags, footer] : {std::pair<std::uint8_t, std::size_t>{0, 0}, {0x10, 10}}) {
    MemoryStream stream(TaggedFile(flags, footer));
    Mp3FrameHeader h;
    ASSERT_TRUE(FindFirstFrame(stream, h));
    EXPECT_EQ(h.SampleRate(), 44100);
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(10 + 300 + footer + 4));
  }
}

TEST(FindFirstFrame, SkipsTagsThatFollowEachOtherWhateverTheirSize) {
  // Two tags of more than the search's stretch each.
  Bytes bytes;
  for (int tag = 0; tag < 2; ++tag) {
    const std::size_t size = static_cast<std::size_t>(kFrameSearchBytes) + 5000;
    for (const int b : {int{'I'}, int{'D'}, int{'3'}, 4, 0, 0}) bytes.push_back(static_cast<std::uint8_t>(b));
    // Tag sizes are stored in four bytes of seven bits each, highest first, with the top bit
    // clear.
    for (int shift = 21; shift >= 0; shift -= 7) bytes.push_back(static_cast<std::uint8_t>(size >> shift & 0x7F));
    // Filling with 0xFF gives sync bits everywhere but no Layer III header. Each tag alone is
    // longer than the search's stretch, so the frames are found only if the stretch is counted
    // from the end of the last tag.
    bytes.resize(bytes.size() + size, 0xFF);
  }
  const std::size_t tags = bytes.size();
  MemoryStream stream(Frames(bytes, 3));
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(tags + 4));
}

// With a size that cannot be true the tag's content is searched as well. The look-alike at byte 60
// would need a follower 384 bytes on, at 444, where the first real frame has only zeros, so the
// search goes on to the header at 310.
TEST(FindFirstFrame, SearchesATagThatClaimsMoreThanTheFileHoldsAndPassesItsLookAlike) {
  Bytes bytes = TaggedFile(0, 0);
  bytes[6] = 0x7F;  // far beyond the end
  MemoryStream stream(bytes);
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(h.SampleRate(), 44100);
  EXPECT_EQ(stream.Position(), 10 + 300 + 4);
}

// Free-format frames of 417 bytes, padded or not as `padding` says, each
// header 0xFFFB0064 (bit rate index 0) with its padding bit.
Bytes FreeFormatFrames(Bytes head, const std::vector<int>& padding) {
  for (const int pad : padding) {
    // The padding bit is bit 9 of the word, and a set bit goes with one more byte in the frame.
    Append(head, 0xFFFB0064 | static_cast<std::uint32_t>(pad) << 9);
    head.resize(head.size() + 413 + static_cast<std::size_t>(pad), 0);
  }
  return head;
}

// The header names no bit rate, so the length has to come from the distance to the next header.
// The first frame is padded: 418 bytes to its follower, less the padding byte, give 417 as the
// length that holds for the stream, while FrameDistance adds the byte again.
TEST(FindFirstFrame, TakesAFreeFormatStreamWithItsFrameLength) {
  MemoryStream stream(FreeFormatFrames({0x12, 0x34}, {1, 0, 1, 1}));
  Mp3FrameHeader h;
  ASSERT_TRUE(FindFirstFrame(stream, h));
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_TRUE(h.IsFreeFormat());
  EXPECT_EQ(h.FreeFrameLength, 417);
  EXPECT_EQ(h.FrameDistance(), 418);
  EXPECT_EQ(h.BitRate(), 127);  // 417 x 44100 / 144000, rounded down
  EXPECT_EQ(h.SampleRate(), 44100);
  EXPECT_EQ(Mp3SourceFormat(h).Format().Channels, 2);
}

// Without a second header there is no distance to measure, and so no frame length.
TEST(FindFirstFrame, ALoneFreeFormatHeaderIsNoStream) {
  Bytes bytes = FreeFormatFrames({}, {0});
  bytes.resize(10000, 0);
  MemoryStream stream(bytes);
  Mp3FrameHeader h;
  EXPECT_FALSE(FindFirstFrame(stream, h));
}

// The extra 12 bytes start at offset 18, right behind the general wave format, and end with the
// word at 28. The word at 24 is the first frame's length with its padding byte, 418, not the
// unpadded 417.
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
