#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Mp3Frame.h"
#include "TMp3Data.h"

namespace {

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  std::ifstream file(std::string(RUVOWF_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Decoded {
  std::vector<std::int16_t> samples;
  int channels = 0;
  bool twoStreams = false;
  std::vector<std::string> reports;
};

// Decodes a whole MP3 file to 16-bit 44100 Hz the way the input component
// drives the stage: the first header's bytes, then the data after them in
// blocks of SourceSize, then empty steps until nothing more comes. The first
// header is the one the frame search finds, or `firstWord` at the start.
Decoded Decode(std::vector<std::uint8_t> file, int channels, std::uint32_t firstWord = 0) {
  Decoded result;
  result.channels = channels;
  MemoryStream stream(file);
  Mp3FrameHeader header;
  if (firstWord != 0) {
    EXPECT_TRUE(ParseFrameHeader(firstWord, header));
    stream.Seek(4);
  } else {
    EXPECT_TRUE(FindFirstFrame(stream, header));
  }
  std::size_t position = static_cast<std::size_t>(stream.Position());
  TMp3Data data;
  data.OnReport = [&](const std::string& c, const std::string& t) { result.reports.push_back(c + ": " + t); };
  data.SetMp3Format(header);
  data.TargetFormat = PcmFormat(static_cast<std::uint16_t>(channels), 44100, 16);
  EXPECT_EQ(data.open(), 0);
  EXPECT_EQ(data.buffOpen(4410), 0);
  result.twoStreams = data.UsesTwoStreams();

  auto collect = [&] {
    const std::size_t n = data.ConvertedLength() / 2;
    const auto* out = reinterpret_cast<const std::int16_t*>(data.OutputBuffer());
    result.samples.insert(result.samples.end(), out, out + n);
    return n;
  };
  std::memcpy(data.SourceBuffer(), header.Bytes, 4);
  std::size_t filled = 4;
  while (position < file.size()) {
    const std::size_t n = std::min<std::size_t>(data.SourceSize - filled, file.size() - position);
    std::memcpy(data.SourceBuffer() + filled, file.data() + position, n);
    position += n;
    data.SetSourceLength(static_cast<std::uint32_t>(filled + n));
    filled = 0;
    EXPECT_EQ(data.convert(), 0);
    collect();
  }
  for (int drains = 0; drains < 100; ++drains) {
    data.SetSourceLength(0);
    EXPECT_EQ(data.convert(), 0);
    if (collect() == 0) break;
  }
  return result;
}

// The largest step between neighbouring samples of one channel, after the
// first `skip` frames.
int LargestStep(const Decoded& d, int channel, std::size_t skip) {
  int largest = 0;
  const auto frames = d.samples.size() / static_cast<std::size_t>(d.channels);
  for (std::size_t i = skip + 1; i < frames; ++i) {
    const int a = d.samples[(i - 1) * static_cast<std::size_t>(d.channels) + static_cast<std::size_t>(channel)];
    const int b = d.samples[i * static_cast<std::size_t>(d.channels) + static_cast<std::size_t>(channel)];
    largest = std::max(largest, std::abs(b - a));
  }
  return largest;
}

std::size_t Frames(const Decoded& d) { return d.samples.size() / static_cast<std::size_t>(d.channels); }

// A 440 Hz tone at half scale moves at most 0.5 x 32768 x 2 pi x 440 / 44100
// (about 1030) per sample; a lost or doubled block shows as a far larger step.
constexpr int kSmoothStep = 1300;

TEST(Mp3Decoding, AFileWithItsEncoderHeaderHasItsExactLength) {
  const Decoded d = Decode(ReadFixture("tone44k_stereo.mp3"), 2);
  EXPECT_FALSE(d.twoStreams);
  EXPECT_EQ(Frames(d), 44100u);
  EXPECT_LT(LargestStep(d, 0, 0), kSmoothStep);
  EXPECT_LT(LargestStep(d, 1, 0), kSmoothStep);
  EXPECT_TRUE(d.reports.empty());
}

TEST(Mp3Decoding, WithoutTheHeaderTheLengthIsWithinOneFrame) {
  const Decoded d = Decode(ReadFixture("tone44k_stereo_notag.mp3"), 2);
  EXPECT_NEAR(static_cast<double>(Frames(d)), 44100, 1152 + 1105);
}

TEST(Mp3Decoding, A48kFileGoesThroughTwoStreamsTo44100) {
  const Decoded d = Decode(ReadFixture("tone48k_stereo.mp3"), 2);
  EXPECT_TRUE(d.twoStreams);
  EXPECT_NEAR(static_cast<double>(Frames(d)), 44100, 2);
  EXPECT_LT(LargestStep(d, 0, 100), kSmoothStep);
}

TEST(Mp3Decoding, AnMpeg2MonoFileBecomes44100Stereo) {
  const Decoded d = Decode(ReadFixture("tone22k_mono.mp3"), 2);
  EXPECT_TRUE(d.twoStreams);
  EXPECT_NEAR(static_cast<double>(Frames(d)), 44100, 2);
  for (std::size_t i = 0; i < Frames(d); ++i) ASSERT_EQ(d.samples[2 * i], d.samples[2 * i + 1]);
  EXPECT_LT(LargestStep(d, 0, 100), kSmoothStep);
}

TEST(Mp3Decoding, StereoDecodesToMonoWhenAsked) {
  const Decoded d = Decode(ReadFixture("tone44k_stereo.mp3"), 1);
  EXPECT_EQ(Frames(d), 44100u);
}

TEST(Mp3Decoding, ATruncatedLastFrameEndsEarlyWithoutHarm) {
  std::vector<std::uint8_t> file = ReadFixture("tone44k_stereo.mp3");
  ASSERT_GT(file.size(), 150u);
  file.erase(file.end() - 150, file.end());
  const Decoded d = Decode(file, 2);
  EXPECT_GT(Frames(d), 40000u);
  EXPECT_LE(Frames(d), 44100u);
}

// Upward zero crossings per second of one channel, skipping the first
// `skip` frames.
double ToneFrequency(const Decoded& d, std::size_t skip) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  const auto c = static_cast<std::size_t>(d.channels);
  for (std::size_t i = skip + 1; i < Frames(d); ++i) {
    if (d.samples[(i - 1) * c] < 0 && d.samples[i * c] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  return (crossings - 1) * 44100.0 / static_cast<double>(last - first);
}

TEST(Mp3Decoding, AnMpeg25FileAt8000HzBecomes44100StereoAtItsFullLength) {
  const Decoded d = Decode(ReadFixture("tone8k_mono.mp3"), 2);
  EXPECT_TRUE(d.twoStreams);
  // 16 frames of 576 samples at 8000 Hz: 1.152 s. Frames of 144 bytes
  // leave no room for the encoder's information frame, so its delay and
  // padding stay, as other decoders read them too.
  EXPECT_NEAR(static_cast<double>(Frames(d)), 16 * 576 * 44100 / 8000.0, 2);
  for (std::size_t i = 0; i < Frames(d); ++i) ASSERT_EQ(d.samples[2 * i], d.samples[2 * i + 1]);
  EXPECT_LT(LargestStep(d, 0, 100), kSmoothStep);
}

// A stray 48000 Hz look-alike before a 44100 Hz stream.
std::vector<std::uint8_t> LookAlikeBeforeTheStream() {
  std::vector<std::uint8_t> file{0xFF, 0xFB, 0x94, 0x64};
  file.resize(200, 0);
  const std::vector<std::uint8_t> real = ReadFixture("tone44k_stereo.mp3");
  file.insert(file.end(), real.begin(), real.end());
  return file;
}

TEST(Mp3Decoding, TheSearchPassesOverALookAlikeThatNoFrameFollows) {
  MemoryStream stream(LookAlikeBeforeTheStream());
  Mp3FrameHeader header;
  ASSERT_TRUE(FindFirstFrame(stream, header));
  EXPECT_EQ(header.SampleRate(), 44100);
  EXPECT_GT(stream.Position(), 200);
}

TEST(Mp3Decoding, AFirstHeaderThatClaimsAnotherRateStillPlaysAtTheRightSpeed) {
  // Taken as the first header, the look-alike sets the stage up for
  // 48000 Hz, but the decoder reports the stream's real rate.
  const Decoded d = Decode(LookAlikeBeforeTheStream(), 2, 0xFFFB9464);
  EXPECT_TRUE(d.twoStreams);
  EXPECT_NEAR(static_cast<double>(Frames(d)), 44100, 1200);
  EXPECT_NEAR(ToneFrequency(d, 2000), 440, 2);
  EXPECT_LT(LargestStep(d, 0, 2000), kSmoothStep);
}

TEST(Mp3Decoding, GarbageInsideTheStreamIsSkipped) {
  std::vector<std::uint8_t> file = ReadFixture("tone44k_stereo.mp3");
  for (std::size_t i = 3000; i < 3400; ++i) file[i] = static_cast<std::uint8_t>(i * 7);
  const Decoded d = Decode(file, 2);
  EXPECT_GT(Frames(d), 30000u);
}

}  // namespace
