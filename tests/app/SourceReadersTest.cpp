/*
 * These tests write WAV files into a temporary folder, load them through SourceReaders and compare
 * the result, the information lines and the state of the reader in use. A load either ends as
 * Ready, with a reader positioned at 0, or as CannotOpen with a reason and no reader left open.
 * FileInfo answers from what was learned at opening, and shows a line about damage when nothing
 * could be read.
 */
#include <gtest/gtest.h>

#include "SourceReaders.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;
using Lines = std::vector<std::string>;

struct HostileFile {
  const char* name;
  std::string bytes;
  // For any value but Ready the test checks only the reason, so the two fields below go unused.
  SourceReaders::Opened opened;
  Lines info;                 // after a successful Load
  std::int64_t readerLength;  // DataLength of the reader in use
};

class HostileFiles : public testing::TestWithParam<HostileFile> {
 protected:
  TempFolder folder;
  SourceReaders readers;
};

TEST_P(HostileFiles, OpenAsTheBytesInTheFileAllow) {
  const HostileFile& c = GetParam();
  const std::string path = folder.Write("in.wav", c.bytes);
  std::string reason;
  ASSERT_EQ(readers.Load(path, reason), c.opened) << reason;
  if (c.opened != SourceReaders::Opened::Ready) {
    // A position of 0 means the reason starts with the full path, followed by the complaint about
    // the sample rate.
    EXPECT_EQ(reason.find(path + " sample rate "), 0u) << reason;
    return;
  }
  EXPECT_FALSE(readers.IsMp3Source);
  EXPECT_EQ(readers.FileInfo(), c.info);
  EXPECT_EQ(readers.Reader().DataLength(), c.readerLength);
  EXPECT_EQ(readers.Reader().DataPosition(), 0);
}

// The lengths agree with the times shown: 4410 samples at 44100 per second give 0.100 s, and 22050
// give 0.500 s.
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

TEST(SourceReaders, TheInformationShownIsThatOfTheFileOpened) {
  TempFolder folder;
  SourceReaders readers;
  std::string reason;
  const std::string path = folder.Write("in.wav", Riff(Fmt(1, 22050) + Data(Ramp(2205))));
  ASSERT_EQ(readers.Load(path, reason), SourceReaders::Opened::Ready);
  const Lines info = readers.FileInfo();
  // Index 5 is the sample count in the list of seven lines. One channel of 2205 samples counts as
  // 2205.
  EXPECT_EQ(info[5], "SampleCount:2205");
  // Once open, showing the information reads nothing that could fail now.
  folder.Write("in.wav", "");
  EXPECT_EQ(readers.FileInfo(), info);
}

TEST(SourceReaders, InformationThatCannotBeReadShowsADamagedFileInsteadOfRaising) {
  TempFolder folder;
  SourceReaders readers;
  // The name is set directly, without Load, so FileInfo has to cope with a file that no successful
  // open came before.
  readers.MacmMP3In1.SetFileName(folder.Write("bad.wav", "RIFF"));
  EXPECT_EQ(readers.FileInfo(), (Lines{"InputFile:", "bad.wav", " this file clashed! "}));
}

TEST(SourceReaders, AFailedOpenLeavesNoReaderOpen) {
  TempFolder folder;
  SourceReaders readers;
  std::string reason;
  // A good file goes first, so that the failing load has an open reader to close.
  ASSERT_EQ(readers.Load(folder.Write("ok.wav", Wav(2, Ramp(100))), reason), SourceReaders::Opened::Ready);
  EXPECT_EQ(readers.Load(folder.Write("bad.wav", HugeRateWav()), reason), SourceReaders::Opened::CannotOpen);
  EXPECT_EQ(readers.MWaveFile1.OpenMode(), TMWaveFile::kClosed);
  EXPECT_EQ(readers.MacmMP3In1.DataPosition(), -1);
}

}  // namespace
