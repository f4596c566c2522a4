/*
 * Writes sound files into a temporary folder, built byte by byte or copied from the test data, and
 * has SourceReaders load them to see which are accepted and which reader serves them. Load comes
 * first and fills the error text on failure; once it returns Ready, FileInfo gives the lines to
 * show and Reader the input to take samples from. Two parameterized suites cover malformed sizes
 * and rates and the choice between direct and converting input. The remaining tests cover sample
 * equality, channel limits, and the state after a file changes, cannot be read or fails to open.
 */
#include <gtest/gtest.h>

#include "SourceReaders.h"
#include "WaveFixtures.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;
using Lines = std::vector<std::string>;

struct HostileFile {
  const char* name;
  std::string bytes;
  // Ready or CannotOpen; with CannotOpen the two fields below are never compared, so those rows
  // leave them empty and zero.
  SourceReaders::Opened opened;
  Lines info;                 // after a successful Load
  std::int64_t readerLength;  // DataLength of the reader in use
};

class HostileFiles : public testing::TestWithParam<HostileFile> {
 protected:
  // Declared before the readers, so it is destroyed after them: the folder outlives whatever uses
  // its files.
  TempFolder folder;
  SourceReaders readers;
};

TEST_P(HostileFiles, OpenAsTheBytesInTheFileAllow) {
  const HostileFile& c = GetParam();
  const std::string path = folder.Write("in.wav", c.bytes);
  ErrorParts reason;
  ASSERT_EQ(readers.Load(path, reason), c.opened) << reason.OneLine();
  if (c.opened != SourceReaders::Opened::Ready) {
    // Zero means the text starts with the path, so the user learns which file was refused as well
    // as that its rate was the cause.
    EXPECT_EQ(reason.OneLine().find(path + " sample rate "), 0u) << reason.OneLine();
    return;
  }
  EXPECT_FALSE(readers.IsMp3Source);
  EXPECT_EQ(readers.FileInfo(), c.info);
  EXPECT_EQ(readers.Reader().DataLength(), c.readerLength);
  // Load has to leave the reader at the first sample, although it has already examined the file.
  EXPECT_EQ(readers.Reader().DataPosition(), 0);
}

// Both Ready rows expect the length the data really has, and the time follows from it: 4410 /
// 44100 is 0.100 s and 22050 / 44100 is 0.500 s.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFiles,
    testing::Values(HostileFile{"HugeRate", HugeRateWav(), SourceReaders::Opened::CannotOpen, {}, 0},
                    HostileFile{
                        "ExtensibleHugeRate", ExtensibleHugeRateWav(), SourceReaders::Opened::CannotOpen, {}, 0},
                    HostileFile{"StreamingSizes",
                                StreamingSizesWav(),
                                SourceReaders::Opened::Ready,
                                {"InputFile:", "in.wav", "Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:16",
                                 "SampleCount:4410", "     time:0:00:00.100"},
                                4410},
                    HostileFile{"DataBeyondTheEnd",
                                DataBeyondTheEndWav(),
                                SourceReaders::Opened::Ready,
                                {"InputFile:", "in.wav", "Channels:monaural", "SamplesPerSec:44100", "BitsPerSample:16",
                                 "SampleCount:22050", "     time:0:00:00.500"},
                                22050}),
    [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

std::string Fixture(const std::string& name) { return ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name); }

struct OpenedKind {
  const char* name;
  std::string bytes;
  // Name to write the bytes under, which is also the second line FileInfo must show; test data
  // therefore appears under this name, as tone44k_stereo.ogg does under tone.oga.
  const char* file;
  bool converted;  // read through the converting input
  Lines info;      // after the file's name
};

class ReaderChoice : public testing::TestWithParam<OpenedKind> {
 protected:
  TempFolder folder;
  SourceReaders readers;
};

// Only a RIFF WAVE file of 16 bits at 44100 Hz that the WAV path reads is
// read directly; every file libsndfile decodes goes through the converting
// input, whatever its format. Integer samples of a known length show seven
// lines like a PCM WAV file; other codings show channels and rate.
TEST_P(ReaderChoice, FollowsHowTheFileIsReadAndShowsItsFormat) {
  const OpenedKind& c = GetParam();
  ErrorParts reason;
  ASSERT_EQ(readers.Load(folder.Write(c.file, c.bytes), reason), SourceReaders::Opened::Ready) << reason.OneLine();
  // The flag tells that the converting input is in use, not that the source is MP3: FLAC, AIFF and
  // Opus rows expect it set too.
  EXPECT_EQ(readers.IsMp3Source, c.converted);
  Lines expected = {"InputFile:", c.file};
  expected.insert(expected.end(), c.info.begin(), c.info.end());
  EXPECT_EQ(readers.FileInfo(), expected);
  EXPECT_EQ(readers.Reader().DataPosition(), 0);
  std::vector<std::int16_t> block(4096);
  // A correct header is not enough; the chosen reader must also deliver sound.
  EXPECT_GT(readers.Reader().ReadSamples(block.data(), 4095), 0);
}

// 200 frames at 44100 Hz last 4.535 ms, which is shown rounded to the millisecond as 0.005.
const Lines kCdInfo = {"Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:16", "SampleCount:200",
                       "     time:0:00:00.005"};
// 400 interleaved values in two channels make the 200 frames that kCdInfo counts.
const std::string kCdData = Fmt(2) + Data(Ramp(400));

// PlainCdWav and Rf64OfTheSameFormat hold the same format and samples and show the same lines, so
// only the container decides between direct and converting input there. Each name becomes part of
// a test name and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderChoice,
    testing::Values(
        OpenedKind{"PlainCdWav", Riff(kCdData), "cd.wav", false, kCdInfo},
        OpenedKind{"BroadcastWavWithBextAndJunkFirst",
                   Riff(widefixtures::Bext() + Chunk("JUNK", std::string(28, '\0')) + kCdData), "bwf.wav", false,
                   kCdInfo},
        OpenedKind{"Rf64OfTheSameFormat", widefixtures::Rf64(Fmt(2), Samples(Ramp(400)), 4), "cd.rf64", true, kCdInfo},
        OpenedKind{"FlacOfTheSameFormat",
                   Fixture("tone44k_stereo.flac"),
                   "tone.flac",
                   true,
                   {"Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:16", "SampleCount:22050",
                    "     time:0:00:00.500"}},
        OpenedKind{"Aiff",
                   Fixture("tone44k_stereo.aiff"),
                   "tone.aif",
                   true,
                   {"Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:16", "SampleCount:2205",
                    "     time:0:00:00.050"}},
        OpenedKind{"TwentyFourBit48000",
                   Fixture("sine24_48k_mono.wav"),
                   "sine.wav",
                   true,
                   {"Channels:monaural", "SamplesPerSec:48000", "BitsPerSample:24", "SampleCount:2400",
                    "     time:0:00:00.050"}},
        OpenedKind{
            "Float", Fixture("float_overs_stereo.wav"), "float.wav", true, {"Channels:stereo", "SamplesPerSec:44100"}},
        OpenedKind{
            "OggVorbis", Fixture("tone44k_stereo.ogg"), "tone.oga", true, {"Channels:stereo", "SamplesPerSec:44100"}},
        OpenedKind{
            "Opus", Fixture("tone48k_stereo.opus"), "tone.opus", true, {"Channels:stereo", "SamplesPerSec:48000"}}),
    [](const testing::TestParamInfo<OpenedKind>& info) { return info.param.name; });

TEST(SourceReaders, ABroadcastWavWithItsChunksFirstReadsAsThePlainFile) {
  TempFolder folder;
  ErrorParts reason;
  const auto samplesOf = [&](const std::string& name, const std::string& bytes) {
    SourceReaders readers;
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
    // lambda that returns a value.
    EXPECT_EQ(readers.Load(folder.Write(name, bytes), reason), SourceReaders::Opened::Ready);
    std::vector<std::int16_t> block(4096);
    // ReadSamples returns frames, so the block is cut to twice that many values: 200 frames leave
    // 400. Without the cut, the unused tail would be compared as well.
    block.resize(static_cast<std::size_t>(readers.Reader().ReadSamples(block.data(), 4095)) * 2);
    return block;
  };
  const auto plain = samplesOf("plain.wav", Riff(kCdData));
  // Guards the comparison below, which two equally empty or shortened reads would also pass.
  EXPECT_EQ(plain.size(), 400u);
  EXPECT_EQ(samplesOf("bwf.wav", Riff(widefixtures::Bext() + kCdData)), plain);
}

TEST(SourceReaders, MoreThanTwoChannelsCannotBeOpened) {
  TempFolder folder;
  SourceReaders readers;
  ErrorParts reason;
  // The data is ten whole frames of 6 channels times 3 bytes, 180 bytes in all, so no partial
  // frame can be the cause of the refusal.
  const std::string path = folder.Write("six.wav", Riff(Fmt(6, 48000, 24) + Chunk("data", std::string(180, '\1'))));
  EXPECT_EQ(readers.Load(path, reason), SourceReaders::Opened::CannotOpen);
  // Nothing follows the path and its space: unlike an impossible sample rate, this refusal gives
  // no detail.
  EXPECT_EQ(reason.OneLine(), path + " ");
}

TEST(SourceReaders, TheInformationShownIsThatOfTheFileOpened) {
  TempFolder folder;
  SourceReaders readers;
  ErrorParts reason;
  const std::string path = folder.Write("in.wav", Riff(Fmt(1, 22050) + Data(Ramp(2205))));
  ASSERT_EQ(readers.Load(path, reason), SourceReaders::Opened::Ready);
  const Lines info = readers.FileInfo();
  // Index 5 follows the heading, name, channels, rate and bits. The count is in the file's own
  // mono frames at 22050 Hz.
  EXPECT_EQ(info[5], "SampleCount:2205");
  // Once open, showing the information reads nothing that could fail now.
  folder.Write("in.wav", "");
  EXPECT_EQ(readers.FileInfo(), info);
}

TEST(SourceReaders, InformationThatCannotBeReadShowsADamagedFileInsteadOfRaising) {
  TempFolder folder;
  SourceReaders readers;
  // The name goes straight to the converting input without Load, so FileInfo itself is the one to
  // meet a file that ends after its four-byte tag.
  readers.MacmMP3In1.SetFileName(folder.Write("bad.wav", "RIFF"));
  EXPECT_EQ(readers.FileInfo(), (Lines{"InputFile:", "bad.wav", " this file clashed! "}));
}

TEST(SourceReaders, AFailedOpenLeavesNoReaderOpen) {
  TempFolder folder;
  SourceReaders readers;
  ErrorParts reason;
  // The first load must succeed, so that the failing one has an open reader to close; on fresh
  // readers the checks below would prove little.
  ASSERT_EQ(readers.Load(folder.Write("ok.wav", Wav(2, Ramp(100))), reason), SourceReaders::Opened::Ready);
  EXPECT_EQ(readers.Load(folder.Write("bad.wav", HugeRateWav()), reason), SourceReaders::Opened::CannotOpen);
  EXPECT_EQ(readers.MWaveFile1.OpenMode(), TMWaveFile::kClosed);
  // A position of -1 marks an input with nothing open, as distinct from 0 just after a successful
  // load. Both inputs are checked because either can be the one in use.
  EXPECT_EQ(readers.MacmMP3In1.DataPosition(), -1);
}

}  // namespace
