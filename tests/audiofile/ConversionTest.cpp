/*
 * Takes conversion streams through their whole life (open, size, prepare, convert in steps,
 * unprepare, close) and compares the output with samples worked out in the tests. Source goes in
 * through a header's buffer, and an empty step asks for what the stream still holds. The tests of
 * TMp3Data do the same one level up, where opening may join two streams to reach a rate that one
 * cannot, and where failures also arrive as reports through a callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AudioConverter.h"
#include "PcmDecoder.h"
#include "TMp3Data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

FormatRecord Record(const WaveFormat& f) {
  FormatRecord r;
  r.SetFormat(f);
  return r;
}

// Starting from 8-bit PCM gives the one byte per sample that A-law and mu-law have. A format with
// another sample width must correct the fields itself, as the ADPCM report test does.
WaveFormat Coded(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate) {
  WaveFormat f = PcmFormat(channels, rate, 8);
  f.FormatTag = tag;
  return f;
}

// Runs `source` through a stream in steps of `step` bytes, then drains it.
Bytes Convert(const WaveFormat& from, const WaveFormat& to, const Bytes& source, std::size_t step) {
  ConversionHandle stream;
  EXPECT_EQ(ConversionOpen(stream, Record(from), to), kConversionOk);
  std::uint32_t targetBytes = 0;
  // Sized for a full step; the last, shorter step and the empty ones reuse the same buffers.
  EXPECT_EQ(ConversionSize(stream.get(), static_cast<std::uint32_t>(step), targetBytes, SizeDirection::TargetForSource),
            kConversionOk);
  Bytes in(step);
  Bytes out(targetBytes);
  StreamHeader header;
  header.Source = in.data();
  header.SourceLength = static_cast<std::uint32_t>(step);
  header.Target = out.data();
  header.TargetLength = targetBytes;
  EXPECT_EQ(ConversionPrepareHeader(stream.get(), header), kConversionOk);
  Bytes result;
  std::size_t position = 0;
  for (;;) {
    // Once the source is used up n is 0, and the steps turn into empty ones that drain the stream.
    // 5 bytes in steps of 3 go in as 3, 2, 0 and so on.
    const std::size_t n = std::min(step, source.size() - position);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(position), n, in.begin());
    position += n;
    header.SourceLength = static_cast<std::uint32_t>(n);
    EXPECT_EQ(ConversionConvert(stream.get(), header), kConversionOk);
    // The position has already moved on by n, so bytes the stream left unused would be lost.
    EXPECT_EQ(header.SourceLengthUsed, n);
    result.insert(result.end(), out.begin(), out.begin() + header.TargetLengthUsed);
    // A step that took source may give nothing while the stream holds it back, so just an empty
    // step without output means the end.
    if (n == 0 && header.TargetLengthUsed == 0) break;
  }
  EXPECT_EQ(ConversionUnprepareHeader(stream.get(), header), kConversionOk);
  EXPECT_EQ(ConversionClose(stream), kConversionOk);
  return result;
}

// Reads the bytes in the machine's own order; an odd last byte is dropped.
std::vector<std::int16_t> Samples(const Bytes& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

Bytes Ramp16(std::size_t samples) {
  Bytes bytes(samples * 2);
  for (std::size_t i = 0; i < samples; ++i) {
    // The sum wraps into 16 bits, starting at -20000, -19963. As 37 is odd, no value repeats
    // within 65536 samples, so a lost or moved sample shows. The low byte is stored first: -20000
    // is 0xB1E0 and becomes E0 B1.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 37 - 20000));
    bytes[2 * i] = static_cast<std::uint8_t>(v);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return bytes;
}

TEST(Conversion, PcmAtTheTargetFormatPassesUnchangedWhateverTheStepSize) {
  const Bytes source = Ramp16(2 * 1000);
  // The source is 4000 bytes: one step takes it whole, one is longer than it, and 333 and 7 cut
  // through its 4-byte frames and even through samples, so the stream must carry the pieces over
  // to the next step.
  for (std::size_t step : {4000u, 4096u, 333u, 7u}) {
    EXPECT_EQ(Convert(PcmFormat(2, 44100, 16), PcmFormat(2, 44100, 16), source, step), source) << step;
  }
}

TEST(Conversion, EightBitMonoBecomesSixteenBitStereo) {
  const Bytes source{0, 64, 128, 192, 255};
  const auto out = Samples(Convert(PcmFormat(1, 44100, 8), PcmFormat(2, 44100, 16), source, 3));
  // 8-bit sound is unsigned around 128, so a sample becomes (v - 128) * 256: 0 gives -32768 and
  // 255 gives 127 * 256 = 32512. Each value then appears once per channel.
  EXPECT_EQ(out, (std::vector<std::int16_t>{-32768, -32768, -16384, -16384, 0, 0, 16384, 16384, 32512, 32512}));
}

TEST(Conversion, StereoToMonoTakesTheMeanTruncatedTowardZero) {
  const Bytes source{0xFD, 0xFF, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};  // (-3, 0), (3, 0)
  const auto out = Samples(Convert(PcmFormat(2, 44100, 16), PcmFormat(1, 44100, 16), source, 8));
  // The means are -1.5 and 1.5. Rounding down would turn the first into -2, as a plain shift does.
  EXPECT_EQ(out, (std::vector<std::int16_t>{-1, 1}));
}

TEST(Conversion, ARateChangeKeepsTheDurationAndTheTone) {
  // One second of a 1 kHz tone at 22050 Hz, 8-bit mono, to 44100 Hz.
  Bytes source(22050);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] =
        static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 22050)));
  }
  const auto out = Samples(Convert(PcmFormat(1, 22050, 8), PcmFormat(2, 44100, 16), source, 2205));
  // Two samples make a frame, and twice the rate makes 22050 frames 44100; the resampler may be
  // off by two at the ends.
  ASSERT_NEAR(static_cast<double>(out.size()) / 2, 44100, 2);
  // The first and last 1000 frames are left out, since near the ends a resampler lacks neighbours
  // on one side.
  for (std::size_t i = 1000; i + 1000 < out.size() / 2; ++i) {
    const double expected = 100 * 256 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 44100);
    // Rounding the source to 8 bits alone can shift a sample by half a step, 128 here, so the
    // tolerance must exceed that. It stays under 2 percent of the 25600 peak.
    ASSERT_NEAR(out[2 * i], expected, 400) << i;
    ASSERT_EQ(out[2 * i], out[2 * i + 1]);
  }
}

// In each pair the codes differ just in the top bit, the sign. A-law has no zero, its smallest
// values being 8 and -8, while mu-law has two codes for it.
TEST(Conversion, G711ExpandsAsTheStandardTablesSay) {
  EXPECT_EQ(PcmDecoder::ExpandALaw(0xD5), 8);
  EXPECT_EQ(PcmDecoder::ExpandALaw(0x55), -8);
  EXPECT_EQ(PcmDecoder::ExpandALaw(0xAA), 32256);
  EXPECT_EQ(PcmDecoder::ExpandALaw(0x2A), -32256);
  EXPECT_EQ(PcmDecoder::ExpandMuLaw(0xFF), 0);
  EXPECT_EQ(PcmDecoder::ExpandMuLaw(0x7F), 0);
  EXPECT_EQ(PcmDecoder::ExpandMuLaw(0x80), 32124);
  EXPECT_EQ(PcmDecoder::ExpandMuLaw(0x00), -32124);
  // The same codes through a stream must agree with the direct calls.
  const auto out = Samples(Convert(Coded(kFormatALaw, 1, 8000), PcmFormat(1, 8000, 16), {0xD5, 0xAA}, 2));
  EXPECT_EQ(out, (std::vector<std::int16_t>{8, 32256}));
}

struct OpenCase {
  const char* name;
  WaveFormat source;
  WaveFormat target;
  int result;
};

class Opening : public testing::TestWithParam<OpenCase> {};

TEST_P(Opening, GivesNotPossibleForConversionsNoDriverDoes) {
  ConversionHandle stream;
  EXPECT_EQ(ConversionOpen(stream, Record(GetParam().source), GetParam().target), GetParam().result);
  // A refused open must leave the handle empty, so that it can be tested like a result.
  EXPECT_EQ(static_cast<bool>(stream), GetParam().result == kConversionOk);
}

// 16000 bytes a second are 128 kbit/s. Compressed sound has no fixed sample width, hence 0 bits
// per sample.
WaveFormat Mp3(std::uint16_t channels, std::uint32_t rate) {
  WaveFormat f{kFormatMpegLayer3, channels, rate, 16000, 1, 0, 12};
  return f;
}

// One stream may change the channel count, but just PCM may change its rate too; coded sound comes
// out at its own rate. Targets of 8 bits are refused, as are PCM sources of 12 bits or three
// channels.
INSTANTIATE_TEST_SUITE_P(
    Formats, Opening,
    testing::Values(
        OpenCase{"Mp3AtItsRate", Mp3(2, 44100), PcmFormat(2, 44100, 16), kConversionOk},
        OpenCase{"Mp3ToMono", Mp3(2, 48000), PcmFormat(1, 48000, 16), kConversionOk},
        OpenCase{"Mp3AtAnotherRate", Mp3(2, 48000), PcmFormat(2, 44100, 16), kConversionNotPossible},
        OpenCase{"PcmAnyRate", PcmFormat(1, 11025, 8), PcmFormat(2, 44100, 16), kConversionOk},
        OpenCase{"PcmTwelveBits", PcmFormat(1, 44100, 12), PcmFormat(2, 44100, 16), kConversionNotPossible},
        OpenCase{"ALawAtItsRate", Coded(kFormatALaw, 1, 8000), PcmFormat(2, 8000, 16), kConversionOk},
        OpenCase{"MuLawAtAnotherRate", Coded(kFormatMuLaw, 1, 8000), PcmFormat(2, 44100, 16), kConversionNotPossible},
        OpenCase{"Adpcm", Coded(2, 1, 8000), PcmFormat(2, 8000, 16), kConversionNotPossible},
        OpenCase{"EightBitTarget", PcmFormat(2, 44100, 16), PcmFormat(2, 44100, 8), kConversionNotPossible},
        OpenCase{"ThreeChannels", PcmFormat(3, 44100, 16), PcmFormat(2, 44100, 16), kConversionNotPossible}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(Conversion, AnExtensiblePcmRecordDecodesAsPcm) {
  WaveFormat f = PcmFormat(2, 48000, 16);
  f.FormatTag = kFormatExtensible;
  f.ExtraSize = 22;
  FormatRecord r = Record(f);
  // An extensible record keeps its real format in the sub-format, whose first word lies at byte
  // 24: 18 bytes of basic record, 2 of valid bits and 4 of channel mask come before it.
  r.SetWord(24, kFormatPcm);
  ConversionHandle stream;
  EXPECT_EQ(ConversionOpen(stream, r, PcmFormat(2, 44100, 16)), kConversionOk);
}

TEST(Conversion, CallsOnAMissingStreamOrUnpreparedHeaderFail) {
  StreamHeader header;
  std::uint32_t size = 0;
  EXPECT_EQ(ConversionConvert(nullptr, header), kConversionInvalidHandle);
  EXPECT_EQ(ConversionSize(nullptr, 100, size, SizeDirection::SourceForTarget), kConversionInvalidHandle);
  ConversionHandle stream;
  ASSERT_EQ(ConversionOpen(stream, Record(PcmFormat(2, 44100, 16)), PcmFormat(2, 44100, 16)), kConversionOk);
  EXPECT_EQ(ConversionConvert(stream.get(), header), kConversionUnprepared);
  EXPECT_EQ(ConversionUnprepareHeader(stream.get(), header), kConversionUnprepared);
  ConversionClose(stream);
  // The first close emptied the handle, so the second finds no stream.
  EXPECT_EQ(ConversionClose(stream), kConversionInvalidHandle);
}

TEST(Conversion, AFailedStepProducesNothing) {
  ConversionHandle stream;
  ASSERT_EQ(ConversionOpen(stream, Record(PcmFormat(2, 44100, 16)), PcmFormat(2, 44100, 16)), kConversionOk);
  StreamHeader header;
  // A caller that writes out this many bytes after a failed step would repeat old sound if the
  // count were left standing.
  header.TargetLengthUsed = 4000;  // what an earlier step produced
  EXPECT_EQ(ConversionConvert(stream.get(), header), kConversionUnprepared);
  EXPECT_EQ(header.TargetLengthUsed, 0u);
}

// Output that does not fit a step's buffer waits in the stream; an empty
// step hands it out without ending the stream, which takes more source
// afterwards and keeps the order of the samples.
TEST(Conversion, OutputBeyondTheStepsBufferWaitsForTheNextStep) {
  ConversionHandle stream;
  ASSERT_EQ(ConversionOpen(stream, Record(PcmFormat(2, 44100, 16)), PcmFormat(2, 44100, 16)), kConversionOk);
  // 4000 samples are 8000 bytes, fed as two halves of 4000 through an output buffer of 1000.
  const Bytes source = Ramp16(4000);
  Bytes in(source.begin(), source.begin() + 4000);
  Bytes out(1000);
  StreamHeader header;
  header.Source = in.data();
  header.SourceLength = 4000;
  header.Target = out.data();
  header.TargetLength = 1000;
  ASSERT_EQ(ConversionPrepareHeader(stream.get(), header), kConversionOk);
  Bytes result;
  auto step = [&](std::uint32_t sourceLength) {
    header.SourceLength = sourceLength;
    EXPECT_EQ(ConversionConvert(stream.get(), header), kConversionOk);
    result.insert(result.end(), out.begin(), out.begin() + header.TargetLengthUsed);
    return header.TargetLengthUsed;
  };
  // 4000 bytes go in and 1000 come out, so 3000 wait. Two empty steps bring that to 1000; the
  // second half raises it to 5000, of which 1000 leave at once and the rest in the final loop.
  EXPECT_EQ(step(4000), 1000u);
  std::uint32_t waiting = 0;
  EXPECT_EQ(ConversionWaiting(stream.get(), waiting), kConversionOk);
  EXPECT_EQ(waiting, 3000u);
  EXPECT_EQ(step(0), 1000u);
  EXPECT_EQ(step(0), 1000u);
  // The input buffer is overwritten while 1000 bytes of the first half still wait, so the stream
  // must hold its own copy of them.
  std::copy(source.begin() + 4000, source.end(), in.begin());
  EXPECT_EQ(step(4000), 1000u);  // the stream did not end
  while (step(0) > 0) {
  }
  EXPECT_EQ(result, source);
}

// From 1 Hz, each frame gives 44100, and the resampler holds the input
// back until the stream ends, then gives everything at once: the stream
// hands it out over as many steps as it takes, never holding more than a
// bounded queue of it.
TEST(Conversion, ARateOfOneHertzComesOutInBoundedPieces) {
  constexpr std::uint32_t kFrames = 30;  // 30 seconds, 2.6 million samples at 44100 Hz stereo
  ConversionHandle stream;
  ASSERT_EQ(ConversionOpen(stream, Record(PcmFormat(1, 1, 16)), PcmFormat(2, 44100, 16)), kConversionOk);
  std::uint32_t targetBytes = 0;
  // One mono 16-bit frame, 2 bytes, is a whole second at this rate and stands for 44100 stereo
  // frames, 176400 bytes.
  ASSERT_EQ(ConversionSize(stream.get(), 2, targetBytes, SizeDirection::TargetForSource), kConversionOk);
  const Bytes source = Ramp16(kFrames);
  Bytes in(2);
  Bytes out(targetBytes);
  StreamHeader header;
  header.Source = in.data();
  header.Target = out.data();
  header.TargetLength = targetBytes;
  ASSERT_EQ(ConversionPrepareHeader(stream.get(), header), kConversionOk);
  std::size_t written = 0;
  std::uint32_t mostWaiting = 0;
  std::uint32_t fed = 0;
  // The limit keeps a stream that never runs dry from hanging the test.
  for (int guard = 0; guard < 100000; ++guard) {
    std::uint32_t waiting = 0;
    ConversionWaiting(stream.get(), waiting);
    // New source goes in just when nothing waits; otherwise an empty step takes from the queue
    // first. After the last frame the steps are all empty, which tells the stream that its source
    // has ended.
    header.SourceLength = waiting == 0 && fed < kFrames ? 2 : 0;
    if (header.SourceLength > 0) std::copy_n(source.begin() + 2 * fed++, 2, in.begin());
    ASSERT_EQ(ConversionConvert(stream.get(), header), kConversionOk);
    written += header.TargetLengthUsed;
    ConversionWaiting(stream.get(), waiting);
    mostWaiting = std::max(mostWaiting, waiting);
    // The queue can be empty while the resampler still holds sound, so the end needs an empty step
    // that gave nothing as well.
    if (fed == kFrames && header.SourceLength == 0 && header.TargetLengthUsed == 0 && waiting == 0) break;
  }
  // 4 bytes make a stereo frame, so 30 seconds are 1323000 frames or 5292000 bytes, while the
  // bound below is 3145728.
  EXPECT_NEAR(double(written) / 4, kFrames * 44100.0, 2);
  // Everything at once would be over 5 MB.
  EXPECT_LT(mostWaiting, 3u << 20);
}

TEST(TMp3Data, ALowRateThatWouldNeedHugeBuffersSizesNothing) {
  // A-law at 10 Hz goes through two streams; 100 ms at the intermediate
  // rate would be 440 seconds of output per step.
  TMp3Data data;
  std::vector<std::string> captions;
  data.OnReport = [&](const std::string& caption, const std::string&) { captions.push_back(caption); };
  data.SourceFormat = Record(Coded(kFormatALaw, 1, 10));
  data.TargetFormat = PcmFormat(2, 44100, 16);
  ASSERT_EQ(data.open(), kConversionOk);
  ASSERT_TRUE(data.UsesTwoStreams());
  // 4410 frames are a tenth of a second at 44100 Hz but 441 seconds at 10 Hz. The call must refuse
  // before any buffer is prepared, and say so once.
  EXPECT_EQ(data.buffOpen(4410), kConversionInvalidParam);
  EXPECT_EQ(captions, (std::vector<std::string>{"Mp3Data.buffOpen rU"}));
  EXPECT_FALSE(data.BuffersPrepared);
}

struct TextCase {
  int code;
  const char* text;
};

class AcmErrorTexts : public testing::TestWithParam<TextCase> {};

TEST_P(AcmErrorTexts, NameTheCode) { EXPECT_EQ(TMp3Data::AcmErrorText(GetParam().code), GetParam().text); }

// The texts are compared to the last blank, padding included. A code without a name is shown in
// decimal and hexadecimal, each four wide: 1000 gives "1000" and " 3e8". The text then ends in a
// backslash and an n, not a line break.
INSTANTIATE_TEST_SUITE_P(Codes, AcmErrorTexts,
                         testing::Values(TextCase{5, "mMMSYSERR_INVALHANDLE"}, TextCase{7, "mMMSYSERR_NOMEM      "},
                                         TextCase{10, "mMMSYSERR_INVALFLAG  "}, TextCase{11, "mMMSYSERR_INVALPARAM "},
                                         TextCase{512, "ACM-No! :44100/16bit/stereo MP3"},
                                         TextCase{513, "mACMERR_BUSY         "}, TextCase{514, "mACMERR_UNPREPARED   "},
                                         TextCase{1, "(   1    1)\\n"}, TextCase{1000, "(1000  3e8)\\n"}));

struct Report {
  std::string caption, text;
};

TEST(TMp3Data, FallsBackToTwoStreamsForAnotherRate) {
  TMp3Data data;
  std::vector<Report> reports;
  data.OnReport = [&](const std::string& c, const std::string& t) { reports.push_back({c, t}); };
  Mp3FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(0xFFFB9464, h));  // 48000 Hz
  data.SetMp3Format(h);
  EXPECT_EQ(data.open(), kConversionOk);
  EXPECT_TRUE(data.IsOpen);
  EXPECT_TRUE(data.UsesTwoStreams());
  // With two streams, TargetFormat is what the first one delivers, at the source's own rate: 48000
  // * 4 = 192000 bytes a second. FinalFormat keeps the 44100 Hz the second one makes of it.
  EXPECT_EQ(data.TargetFormat.SamplesPerSec, 48000u);
  EXPECT_EQ(data.TargetFormat.AvgBytesPerSec, 192000u);
  EXPECT_EQ(data.FinalFormat, PcmFormat(2, 44100, 16));
  EXPECT_EQ(data.buffOpen(4410), kConversionOk);
  EXPECT_TRUE(data.BuffersPrepared);
  EXPECT_GT(data.SourceSize, 0u);
  // Falling back is a normal way to open, so nobody is told.
  EXPECT_TRUE(reports.empty());
}

TEST(TMp3Data, ReportsAFormatNoStreamConvertsOnceAndStaysClosed) {
  TMp3Data data;
  std::vector<Report> reports;
  data.OnReport = [&](const std::string& c, const std::string& t) { reports.push_back({c, t}); };
  WaveFormat adpcm = Coded(2, 1, 22050);
  // ADPCM has 4 bits a sample, not the 8 that Coded sets. 11100 bytes a second are 88.8 kbit/s,
  // which the report shows cut to 88.
  adpcm.BitsPerSample = 4;
  adpcm.AvgBytesPerSec = 11100;
  data.SourceFormat = Record(adpcm);
  data.TargetFormat = PcmFormat(2, 44100, 16);
  EXPECT_EQ(data.open(), kConversionNotPossible);
  EXPECT_FALSE(data.IsOpen);
  // A failed open reports once, however many ways it tried.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].caption, "MP3file Type Err");
  EXPECT_EQ(reports[0].text,
            "  44100/16bit/Stereo Only \r\nChannels           1 \r\n Rate             88 \r\n"
            "SamplesPerSec  22050 \r\nBitsPerSample      4 \r\n");
}

TEST(TMp3Data, OneStreamDeliversThroughTheOutputBuffer) {
  TMp3Data data;
  data.SourceFormat = Record(PcmFormat(1, 44100, 16));
  data.TargetFormat = PcmFormat(2, 44100, 16);
  ASSERT_EQ(data.open(), kConversionOk);
  ASSERT_EQ(data.buffOpen(100), kConversionOk);
  // The size is asked for in frames: 100 mono frames of 2 bytes need 200.
  EXPECT_EQ(data.SourceSize, 200u);
  const std::int16_t samples[3] = {5, -6, 7};
  std::memcpy(data.SourceBuffer(), samples, sizeof samples);
  // The buffer is filled just in part, so the length must be set before converting; 3 samples
  // become 3 stereo frames of 4 bytes, 12 in all.
  data.SetSourceLength(sizeof samples);
  ASSERT_EQ(data.convert(), kConversionOk);
  ASSERT_EQ(data.ConvertedLength(), 12u);
  std::int16_t out[6];
  std::memcpy(out, data.OutputBuffer(), sizeof out);
  EXPECT_EQ(std::vector<std::int16_t>(out, out + 6), (std::vector<std::int16_t>{5, 5, -6, -6, 7, 7}));
  // Closing also gives up the buffers, without a separate call.
  data.close();
  EXPECT_FALSE(data.IsOpen);
  EXPECT_FALSE(data.BuffersPrepared);
}

}  // namespace
