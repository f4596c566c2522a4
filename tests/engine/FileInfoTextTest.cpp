/*
 * Checks the lines of text that describe a sound file from its name, byte length, channels, rate,
 * format and bit depth. A PCM file gets all seven lines, another format the first four, a negative
 * length only the name and a notice. Durations are also tested on their own.
 */
#include <gtest/gtest.h>

#include "FileInfoText.h"

namespace {

using Lines = std::vector<std::string>;

TEST(FileInfoText, PcmSourceHasSevenLines) {
  // Two 16-bit channels make 4 bytes a frame, so 1764000 bytes are 441000 frames, 10 s at 44100
  // Hz.
  EXPECT_EQ(FileInfoLines({"song.wav", 441000 * 4, 2, 44100, 1, 16}),
            (Lines{"InputFile:", "song.wav", "Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:16",
                   "SampleCount:441000", "     time:0:00:10.000"}));
}

TEST(FileInfoText, OtherFormatsStopAfterTheRate) {
  EXPECT_EQ(FileInfoLines({"song.mp3", 5000, 1, 22050, 85, 0}),
            (Lines{"InputFile:", "song.mp3", "Channels:monaural", "SamplesPerSec:22050"}));
  EXPECT_EQ(FileInfoLines({"odd.wav", 60, 3, 8000, 2, 4}),
            (Lines{"InputFile:", "odd.wav", "Channels:unsupport", "SamplesPerSec:8000"}));
}

TEST(FileInfoText, NegativeLengthMarksADamagedFile) {
  EXPECT_EQ(FileInfoLines({"bad.wav", -1, 2, 44100, 1, 16}), (Lines{"InputFile:", "bad.wav", " this file clashed! "}));
}

TEST(FileInfoText, FrameCountUsesWholeFramesAndTheDepth) {
  // One byte a frame here: counted as 16-bit, the 1001 bytes would give 500 frames.
  const Lines lines = FileInfoLines({"a.wav", 1001, 1, 8000, 1, 8});
  EXPECT_EQ(lines[5], "SampleCount:1001");
  EXPECT_EQ(lines[6], "     time:0:00:00.125");  // 125.125 ms
}

struct DurationCase {
  std::int64_t milliseconds;
  const char* text;
};

class Durations : public testing::TestWithParam<DurationCase> {};

TEST_P(Durations, ShowHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(DurationText(GetParam().milliseconds), GetParam().text);
}

// Whole days drop out: 86400005 ms shows as 5 ms, not as 24 hours.
INSTANTIATE_TEST_SUITE_P(Values, Durations,
                         testing::Values(DurationCase{0, "0:00:00.000"}, DurationCase{61001, "0:01:01.001"},
                                         DurationCase{3600000 * 23 + 59 * 60000 + 59999, "23:59:59.999"},
                                         DurationCase{86400000 + 5, "0:00:00.005"}));

TEST(FileInfoText, DurationRoundsToTheNearestMillisecond) {
  // 1 frame at 44100 Hz is 0.0227 ms, 23 frames 0.52 ms.
  EXPECT_EQ(FileInfoLines({"a.wav", 4, 2, 44100, 1, 16})[6], "     time:0:00:00.000");
  EXPECT_EQ(FileInfoLines({"a.wav", 23 * 4, 2, 44100, 1, 16})[6], "     time:0:00:00.001");
}

}  // namespace
