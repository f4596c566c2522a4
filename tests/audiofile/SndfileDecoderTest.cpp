/*
 * Checks that audio files read through SndfileDecoder come out as correctly rounded 16-bit
 * samples. Tables of values drive the two narrowing functions directly; the other tests put file
 * contents into a stream and ask whether the decoder recognises them, or open them and read blocks
 * until none are left. A file that Open refuses is reported by the text it returns, damage in the
 * data by DecodingError after the last read, and a failure of the stream itself by an exception.
 * DecodeAll needs an open decoder, because it sizes its block by the channel count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileErrors.h"
#include "FormatLimits.h"
#include "SampleNarrowing.h"
#include "SndfileDecoder.h"
#include "WaveFixtures.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;
using namespace widefixtures;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Fixture(const std::string& name) { return ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name); }

// --- Rounding to 16 bits ------------------------------------------------------

struct IntegerCase {
  const char* name;
  std::int32_t in;  // scaled to the full 32-bit range
  std::int16_t out;
};

class IntegerNarrowing : public testing::TestWithParam<IntegerCase> {};

// One 16-bit step is 65536 units of the input. Ties go upwards, not away from zero: half a step,
// 0x8000, gives 1, but minus half a step gives 0.
TEST_P(IntegerNarrowing, RoundsToTheNearestValueAndClips) { EXPECT_EQ(Int32ToInt16(GetParam().in), GetParam().out); }

constexpr std::int32_t k24 = 256;  // one step of a 24-bit sample

// Clipping matters from 0x7FFF8000 on: that is 32767.5 steps and would round to 32768, which 16
// bits cannot hold. The 24-bit cases are scaled by k24, so 128 * 256 = 32768 is exactly half a
// step and gives 1, while -129 * 256 = -33024 lies just past minus half a step and gives -1.
INSTANTIATE_TEST_SUITE_P(Values, IntegerNarrowing,
                         testing::Values(IntegerCase{"Zero", 0, 0}, IntegerCase{"JustBelowHalfAStep", 0x7FFF, 0},
                                         IntegerCase{"HalfAStepRoundsUp", 0x8000, 1},
                                         IntegerCase{"MinusHalfAStepRoundsUp", -0x8000, 0},
                                         IntegerCase{"JustBelowMinusHalfAStep", -0x8001, -1},
                                         IntegerCase{"Exact32767", 32767 * 65536, 32767},
                                         IntegerCase{"ExactMinus32767", -32767 * 65536, -32767},
                                         IntegerCase{"LastValueBelowTheClip", 0x7FFF7FFF, 32767},
                                         IntegerCase{"ClipsAboveTheTop", 0x7FFF8000, 32767},
                                         IntegerCase{"LargestValue", std::numeric_limits<std::int32_t>::max(), 32767},
                                         IntegerCase{"SmallestValue", std::numeric_limits<std::int32_t>::min(), -32768},
                                         IntegerCase{"Largest24BitSample", 0x7FFFFF * k24, 32767},
                                         IntegerCase{"Smallest24BitSample", -0x800000 * k24, -32768},
                                         IntegerCase{"OneStepOf24Bits", 1 * k24, 0},
                                         IntegerCase{"Half16BitStepOf24Bits", 128 * k24, 1},
                                         IntegerCase{"MinusHalfAStepAndOneOf24Bits", -129 * k24, -1}),
                         [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

struct FloatCase {
  const char* name;
  double in;
  std::int16_t out;
};

class FloatNarrowing : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatNarrowing, RoundsToTheNearestValueAndClips) { EXPECT_EQ(FloatToInt16(GetParam().in), GetParam().out); }

// Full scale 1.0 is 32768 steps, so half a step is 2^-16. A power of two is exact in a double,
// which the tie cases need.
const double kHalfStep = std::ldexp(1.0, -16);

// The input is scaled by 32768: 0.5 gives 16384, while 1.0 gives 32768, one more than fits, and
// clips. A NaN compares false with any limit, so clipping alone would not catch it; it has to
// become 0.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatNarrowing,
    testing::Values(FloatCase{"Zero", 0.0, 0}, FloatCase{"Half", 0.5, 16384}, FloatCase{"MinusHalf", -0.5, -16384},
                    FloatCase{"FullScaleClipsToTheTop", 1.0, 32767}, FloatCase{"MinusFullScale", -1.0, -32768},
                    FloatCase{"OverFullScale", 1.2, 32767}, FloatCase{"UnderMinusFullScale", -1.2, -32768},
                    FloatCase{"HalfAStepRoundsUp", kHalfStep, 1}, FloatCase{"MinusHalfAStepRoundsUp", -kHalfStep, 0},
                    FloatCase{"JustBelowHalfAStep", 0.99 * kHalfStep, 0},
                    FloatCase{"JustBeyondMinusHalfAStep", -1.01 * kHalfStep, -1},
                    FloatCase{"NotANumberIsSilence", std::numeric_limits<double>::quiet_NaN(), 0},
                    FloatCase{"Infinity", std::numeric_limits<double>::infinity(), 32767},
                    FloatCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), -32768}),
    [](const testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

// --- Which files go to the library ---------------------------------------------

struct HeadCase {
  const char* name;
  std::string bytes;
  bool served;
};

class RecognisedContainers : public testing::TestWithParam<HeadCase> {};

TEST_P(RecognisedContainers, AreTheOnesTheLibraryServesHere) {
  MemoryStream stream(Bytes(GetParam().bytes));
  EXPECT_EQ(SndfileDecoder::Recognises(stream), GetParam().served);
}

// An ID3v2.4 tag of `size` bytes (its size is stored 7 bits a byte).
std::string Id3(std::uint32_t size) {
  // The length 6 is given because the literal holds zero bytes, at which a plain conversion would
  // stop. A size of 300 is 2 * 128 + 44, so its four bytes are 0, 0, 2 and 44; taken as an
  // ordinary big-endian number they would give 556 and lead past the end of the tag.
  return std::string("ID3\x04\x00\x00", 6) + char(size >> 21 & 0x7f) + char(size >> 14 & 0x7f) +
         char(size >> 7 & 0x7f) + char(size & 0x7f) + std::string(size, '\0');
}

// The same tag stands before a FLAC signature, which is served, and before an MP3 frame, which is
// not, so the bytes behind the tag decide. RIFF alone is not enough either: the form type must be
// WAVE.
INSTANTIATE_TEST_SUITE_P(
    Heads, RecognisedContainers,
    testing::Values(HeadCase{"RiffWave", Riff(Fmt(2)), true}, HeadCase{"Rf64Wave", "RF64" + Le32(~0u) + "WAVE", true},
                    HeadCase{"Aiff", "FORM" + Le32(4) + "AIFF", true},
                    HeadCase{"AiffC", "FORM" + Le32(4) + "AIFC", true},
                    HeadCase{"Flac", "fLaC" + std::string(8, '\0'), true},
                    HeadCase{"Ogg", "OggS" + std::string(8, '\0'), true},
                    HeadCase{"FlacBehindAnId3Tag", Id3(300) + "fLaC" + std::string(8, '\0'), true},
                    HeadCase{"Mp3BehindAnId3Tag", Id3(300) + "\xFF\xFB\x90\x64" + std::string(8, '\0'), false},
                    HeadCase{"Mp3Frame", "\xFF\xFB\x90\x64" + std::string(8, '\0'), false},
                    HeadCase{"RiffOfAnotherForm", "RIFF" + Le32(4) + "AVI ", false},
                    HeadCase{"BigEndianRiff", "RIFX" + Le32(4) + "WAVE", false}, HeadCase{"ThreeBytes", "fLa", false},
                    HeadCase{"Empty", "", false}),
    [](const testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

// --- Decoding ----------------------------------------------------------------

// All frames of the open decoder, as 16-bit samples.
std::vector<std::int16_t> DecodeAll(SndfileDecoder& decoder, std::size_t step = 1000) {
  const std::size_t channels = static_cast<std::size_t>(decoder.Format().Channels);
  std::vector<std::uint8_t> block(step * channels * 2);
  std::vector<std::int16_t> all;
  // Only a count of zero ends the loop; a read may return fewer frames than asked for while more
  // follow.
  for (std::size_t frames; (frames = decoder.ReadPcm16(block.data(), step)) > 0;) {
    for (std::size_t i = 0; i < frames * channels; ++i) {
      // Samples arrive low byte first. The cast brings back the sign: 0xFF and 0xFF make 65535,
      // which becomes -1.
      all.push_back(static_cast<std::int16_t>(block[2 * i] | block[2 * i + 1] << 8));
    }
  }
  return all;
}

TEST(SndfileDecoder, Reads24BitSamplesRoundedToSixteenBits) {
  // Values around the rounding points of every 16-bit step, and the ends.
  std::vector<std::int32_t> values = {0, 127, 128, -128, -129, 0x7FFF7F, 0x7FFF80, 0x7FFFFF, -0x800000, 0x12345};
  std::string bytes;
  // Three bytes a sample, lowest first: 0x12345 becomes 45 23 01.
  for (std::int32_t v : values) bytes += Le16(std::uint16_t(v)) + char(v >> 16);
  MemoryStream stream(Bytes(Riff(Fmt(2, 48000, 24) + Chunk("data", bytes))));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  EXPECT_EQ(decoder.Format().Channels, 2);
  EXPECT_EQ(decoder.Format().SamplesPerSec, 48000u);
  EXPECT_EQ(decoder.Format().Kind, SndfileDecoder::SampleKind::Integer);
  EXPECT_EQ(decoder.Format().BitsPerSample, 24);
  EXPECT_EQ(decoder.Format().Frames, 5);
  // A 16-bit step is 256 here, so 127 gives 0, 128 gives 1 and 0x12345 = 74565 gives 291. Two
  // frames at a time split the five frames into 2, 2 and 1.
  EXPECT_EQ(DecodeAll(decoder, 2), (std::vector<std::int16_t>{0, 0, 1, 0, -1, 32767, 32767, 32767, -32768, 291}));
  EXPECT_EQ(decoder.DecodingError(), "");
}

TEST(SndfileDecoder, ReadsFloatSamplesRoundedAndClipped) {
  const std::vector<double> values = {0.0, 0.25, -0.25, 1.5, -1.5, 0.999, std::ldexp(1.0, -16)};
  MemoryStream stream(Bytes(Riff(Fmt(1, 44100, 32, 3) + Chunk("data", FloatSamples(values)))));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  EXPECT_EQ(decoder.Format().Kind, SndfileDecoder::SampleKind::Float);
  EXPECT_EQ(decoder.Format().BitsPerSample, 32);
  EXPECT_EQ(DecodeAll(decoder), (std::vector<std::int16_t>{0, 8192, -8192, 32767, -32768, 32735, 1}));
}

struct Refusal {
  const char* name;
  std::string bytes;
  std::string text;
};

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, LeaveTheDecoderClosedAndSayWhy) {
  MemoryStream stream(Bytes(GetParam().bytes));
  SndfileDecoder decoder;
  EXPECT_EQ(decoder.Open(stream), GetParam().text);
  EXPECT_FALSE(decoder.IsOpen());
  std::uint8_t block[64];
  EXPECT_EQ(decoder.ReadPcm16(block, 8), 0u);
}

// Both files carry a complete header and samples, so it is the format that is refused: the number
// of channels in one, the sample rate in the other.
INSTANTIATE_TEST_SUITE_P(
    Files, Refusals,
    testing::Values(Refusal{"ThreeChannels", Rf64(Fmt(3, 44100, 24), IntegerSamples(Sine(10, 3, 44100), 24), 9),
                            "3 channels not supported (1 or 2)"},
                    Refusal{"RateBeyondTheReadableRange",
                            Riff(Fmt(1, 1000000, 24) + Chunk("data", IntegerSamples(Sine(10, 1, 44100), 24))),
                            UnsupportedRateText(1000000)}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(SndfileDecoder, AHeaderTheLibraryCannotReadIsRefusedWithItsText) {
  MemoryStream stream(Bytes("fLaC" + std::string(200, '\x55')));
  SndfileDecoder decoder;
  EXPECT_NE(decoder.Open(stream), "");  // the wording is the library's
  EXPECT_FALSE(decoder.IsOpen());
}

TEST(SndfileDecoder, AFileCutShortIsReadAsFarAsItGoes) {
  std::string flac = Fixture("tone44k_stereo.flac");
  flac.resize(flac.size() * 2 / 3);
  MemoryStream stream(Bytes(flac));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  const auto samples = DecodeAll(decoder);
  // The whole file has 22050 stereo frames. The bounds are loose because compressed bytes do not
  // map evenly to frames; a missing end is not an error.
  EXPECT_GT(samples.size(), 2u * 8000);
  EXPECT_LT(samples.size(), 2u * 22050);
  EXPECT_EQ(decoder.DecodingError(), "");
}

TEST(SndfileDecoder, DamagedDataBeforeTheEndIsReported) {
  std::string flac = Fixture("tone44k_stereo.flac");
  flac.replace(3000, 3000, std::string(3000, '\x55'));  // several frames lost
  flac += std::string(256 * 1024, '\0');                // far more file than the library reads ahead
  MemoryStream stream(Bytes(flac));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  const auto samples = DecodeAll(decoder);
  EXPECT_LT(samples.size(), 2u * 22050);
  // To the read loop this end looks like any other, so a caller has to ask for the error after the
  // last read.
  EXPECT_NE(decoder.DecodingError(), "");
}

// A stream whose reads fail after `good` bytes, as a disk can.
class FailingStream : public MemoryStream {
 public:
  FailingStream(std::vector<std::uint8_t> bytes, std::int64_t good) : MemoryStream(std::move(bytes)), good_(good) {}
  std::size_t Read(void* destination, std::size_t count) override {
    // Looks at the bytes asked for, not at those the file has left, and throws before anything is
    // copied. A read that ends exactly at good_ still succeeds.
    if (Position() + static_cast<std::int64_t>(count) > good_) throw EFilerError("Cannot read file \"x\".");
    return MemoryStream::Read(destination, count);
  }

 private:
  std::int64_t good_;
};

TEST(SndfileDecoder, AFailureOfTheSystemRaisesTheStreamsErrorAndCloses) {
  const std::string wav = Riff(Fmt(2, 48000, 24) + Chunk("data", IntegerSamples(Sine(20000, 2, 48000), 24)));
  // A frame takes 6 bytes. The first 4096 frames need 24576 bytes and stay below the limit; 8192
  // frames would need 49152 and do not.
  FailingStream stream(Bytes(wav), 40000);
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  std::vector<std::uint8_t> block(1000 * 4);
  std::size_t frames = 0;
  EXPECT_THROW(
      {
        for (std::size_t got; (got = decoder.ReadPcm16(block.data(), 1000)) > 0;) frames += got;
      },
      EFilerError);
  // The blocks decoded whole before the read that failed come first.
  EXPECT_EQ(frames, 4096u);
  EXPECT_FALSE(decoder.IsOpen());

  // Twenty bytes end inside the header, so here Open itself throws instead of returning a text.
  FailingStream early(Bytes(wav), 20);
  EXPECT_THROW(decoder.Open(early), EFilerError);
  EXPECT_FALSE(decoder.IsOpen());
}

// Blocks are decoded ahead on another thread; how the caller's reads fall
// across them must not show in what comes out.
TEST(SndfileDecoder, ReadsOfAnySizeGiveTheSameSamples) {
  MemoryStream stream(Bytes(Fixture("tone44k_stereo.flac")));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  const std::vector<std::int16_t> whole = DecodeAll(decoder, 30000);
  ASSERT_EQ(whole.size(), 2u * 22050);
  // Blocks hold 4096 frames, as the failing stream above shows. These sizes fall just short of a
  // block, on it and just past it; 12289 is three blocks and one frame.
  for (const std::size_t step : {1u, 7u, 4095u, 4096u, 4097u, 12289u}) {
    SCOPED_TRACE(step);
    // The stream still stands where the last pass left it, so Open has to go back to the start
    // itself.
    ASSERT_EQ(decoder.Open(stream), "");
    EXPECT_EQ(DecodeAll(decoder, step), whole);
    EXPECT_EQ(decoder.ReadPcm16(nullptr, 0), 0u);
  }
}

TEST(SndfileDecoder, ClosingOrReopeningWhileDecodingAheadStartsAfresh) {
  MemoryStream stream(Bytes(Fixture("tone44k_stereo.flac")));
  SndfileDecoder decoder;
  ASSERT_EQ(decoder.Open(stream), "");
  const std::vector<std::int16_t> whole = DecodeAll(decoder);
  std::vector<std::uint8_t> block(100 * 4);
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(decoder.Open(stream), "");
    // With 100 of 22050 frames taken, most of the file is still to come when the decoder is
    // interrupted.
    ASSERT_EQ(decoder.ReadPcm16(block.data(), 100), 100u);
    // Odd rounds close first; even rounds leave it to the next Open to end the decoding in
    // progress.
    if (round % 2) decoder.Close();
  }
  ASSERT_EQ(decoder.Open(stream), "");
  EXPECT_EQ(DecodeAll(decoder), whole);
}

}  // namespace
