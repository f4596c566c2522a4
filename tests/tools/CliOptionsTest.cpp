/*
 * Table-driven checks of ParseCliOptions, covering the option values a command line yields and the
 * exact text of the UsageError thrown for one that is refused. A parameter struct holds one
 * command line and its expected results, an empty fixture class passes it to a TEST_P body, and
 * INSTANTIATE_TEST_SUITE_P supplies the rows. Rows fill the structs by position, so adding or
 * moving a field means changing the rows of that table too. Two plain tests at the end of the
 * option checks cover help, version and the level command.
 */
#include <gtest/gtest.h>

#include "CliOptions.h"

namespace {

struct MappingCase {
  std::vector<std::string> args;
  // Runs opposite to --level: the rows expect 100 minus the value, so --level 46 gives 54 and
  // --level 0 gives 100. Without the option it is 50.
  int levelPosition;
  // Equals (5 - step) * 25 for the --tesvia step, so step 2 gives 75. Leaving the option out gives
  // 50, the same as step 3. When the option is repeated the last one counts: 4 followed by 2 gives
  // 75.
  int amountPosition;
  int balance;
  bool filterOn;
  int mode;
  bool stereo;
  bool autoLevel;
  bool force;
};

class OptionMapping : public testing::TestWithParam<MappingCase> {};

// The command and both file names are fixed here, so each row must convert in.wav to out.wav.
// Options may stand before, between or after the names, and a bare -- may precede them. EXPECT_EQ
// carries on after a mismatch, so one run shows every wrong field of a row.
TEST_P(OptionMapping, OptionsBecomeTheWindowsControls) {
  const MappingCase& c = GetParam();
  const CliOptions options = ParseCliOptions(c.args);
  EXPECT_EQ(options.Command, CliCommand::Convert);
  EXPECT_EQ(options.Input, "in.wav");
  EXPECT_EQ(options.Output, "out.wav");
  EXPECT_EQ(options.LevelPosition(), c.levelPosition);
  EXPECT_EQ(options.AmountPosition(), c.amountPosition);
  EXPECT_EQ(options.Balance, c.balance);
  EXPECT_EQ(options.FilterOn, c.filterOn);
  EXPECT_EQ(options.Mode, c.mode);
  EXPECT_EQ(options.Stereo, c.stereo);
  EXPECT_EQ(options.AutoLevel, c.autoLevel);
  EXPECT_EQ(options.Force, c.force);
}

using Args = std::vector<std::string>;

// The amount positions 0, 25, 50, 75, 100 show the steps 5 to 1.
INSTANTIATE_TEST_SUITE_P(
    Convert, OptionMapping,
    testing::Values(MappingCase{Args{"convert", "in.wav", "out.wav"}, 50, 50, 0, true, 1, true, false, false},
                    MappingCase{Args{"convert", "--level", "0", "--tesvia", "5", "in.wav", "out.wav"}, 100, 0, 0, true,
                                1, true, false, false},
                    MappingCase{Args{"convert", "in.wav", "out.wav", "--level=100", "--tesvia=1", "--balance=-100"}, 0,
                                100, -100, true, 1, true, false, false},
                    MappingCase{
                        Args{"convert", "in.wav", "--tesvia", "4", "--balance", "+35", "out.wav", "--tesvia", "2"}, 50,
                        75, 35, true, 1, true, false, false},
                    MappingCase{Args{"convert", "--filter", "off", "--mode", "2", "--channels", "mono", "--auto-level",
                                     "--force", "in.wav", "out.wav"},
                                50, 50, 0, false, 2, false, true, true},
                    MappingCase{Args{"convert", "--level", "46", "--", "in.wav", "out.wav"}, 54, 50, 0, true, 1, true,
                                false, false}));

struct BadCase {
  std::vector<std::string> args;
  // Compared in full, including the quotes around the refused value, so rewording a message in the
  // parser means changing it here as well.
  const char* message;
};

class BadCommandLines : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLines, SayWhatIsWrong) {
  try {
    ParseCliOptions(GetParam().args);
    // Reached only if nothing was thrown. Without it, a bad command line that the parser accepts
    // would pass the test unnoticed.
    FAIL() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// The wording depends on the failure: a bad count after -j is reported as -j, while -j on a
// command that lacks it is reported as --jobs. A value starting with a minus is still taken as the
// value, so --balance -101 fails on its range. Preset words are case-sensitive, which is why
// Podcast is refused.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadCommandLines,
    testing::Values(
        BadCase{Args{}, "a command is missing (info, convert or level)"},
        BadCase{Args{"play", "x"}, "unknown command \"play\""},
        BadCase{Args{"convert", "in.wav"}, "convert needs an input and an output file"},
        BadCase{Args{"info", "a", "b"}, "info needs one file"},
        BadCase{Args{"convert", "a", "b", "--level", "101"}, "--level needs a whole number from 0 to 100, not \"101\""},
        BadCase{Args{"convert", "a", "b", "--level", "4.5"}, "--level needs a whole number from 0 to 100, not \"4.5\""},
        BadCase{Args{"convert", "a", "b", "--tesvia", "0"}, "--tesvia needs a whole number from 1 to 5, not \"0\""},
        BadCase{Args{"convert", "a", "b", "--balance", "-101"},
                "--balance needs a whole number from -100 to 100, not \"-101\""},
        BadCase{Args{"convert", "a", "b", "--balance"}, "--balance needs a value"},
        BadCase{Args{"convert", "a", "b", "--filter", "maybe"}, "--filter is on or off, not \"maybe\""},
        BadCase{Args{"convert", "a", "b", "--mode", "3"}, "--mode is 1 or 2, not \"3\""},
        BadCase{Args{"convert", "a", "b", "--channels", "5.1"}, "--channels is stereo or mono, not \"5.1\""},
        BadCase{Args{"convert", "a", "b", "--force=yes"}, "--force takes no value"},
        BadCase{Args{"level", "a", "--level", "50"}, "unknown option --level for level"},
        BadCase{Args{"info", "a", "--force"}, "unknown option --force for info"},
        BadCase{Args{"convert", "a", "b", "c"}, "convert needs an input and an output file"},
        BadCase{Args{"convert", "--out-dir", "d"}, "convert --out-dir needs one or more input files"},
        BadCase{Args{"convert", "a", "--out-dir="}, "--out-dir needs a folder"},
        BadCase{Args{"level"}, "level needs one or more files"},
        BadCase{Args{"convert", "a", "--out-dir", "d", "-j", "0"}, "-j needs a whole number from 1 to 1024, not \"0\""},
        BadCase{Args{"convert", "a", "--out-dir", "d", "-jx"}, "-j needs a whole number from 1 to 1024, not \"x\""},
        BadCase{Args{"info", "a", "-j", "2"}, "unknown option --jobs for info"},
        BadCase{Args{"convert", "a", "b", "--loudness", "Podcast"},
                "--loudness needs a number from -70 to 0, not \"Podcast\", or podcast, streaming or broadcast"}));

struct PresetCase {
  std::vector<std::string> args;
  // Whole numbers are exact in a double, so the plain EXPECT_EQ below needs no tolerance.
  double loudness;
  double ceiling;  // what the conversion stays under
};

class LoudnessPresets : public testing::TestWithParam<PresetCase> {};

TEST_P(LoudnessPresets, NameTheGoalAndItsCeiling) {
  const CliOptions options = ParseCliOptions(GetParam().args);
  EXPECT_EQ(options.Loudness, GetParam().loudness);
  // An explicit --true-peak beats the preset's ceiling, whichever comes first: -3 given before
  // broadcast stays -3. The fallback is also -1 when --loudness is a plain number such as -20.
  EXPECT_EQ(options.TruePeak.value_or(options.PresetTruePeak), GetParam().ceiling);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LoudnessPresets,
    testing::Values(PresetCase{Args{"convert", "a", "b", "--loudness", "podcast"}, -16, -1},
                    PresetCase{Args{"convert", "a", "b", "--loudness=streaming"}, -14, -1},
                    PresetCase{Args{"convert", "a", "b", "--loudness", "broadcast"}, -23, -1},
                    PresetCase{Args{"convert", "a", "b", "--loudness", "podcast", "--true-peak", "-2"}, -16, -2},
                    PresetCase{Args{"convert", "a", "b", "--true-peak", "-3", "--loudness", "broadcast"}, -23, -3},
                    PresetCase{Args{"convert", "a", "b", "--loudness", "-20"}, -20, -1}));

// The second line has a level outside 0 to 100 and no files, either of which would be refused, and
// -h comes last. Help must therefore be recognised before those errors are raised.
TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(ParseCliOptions({"--help"}).Command, CliCommand::Help);
  EXPECT_EQ(ParseCliOptions({"convert", "--level", "999", "-h"}).Command, CliCommand::Help);
  EXPECT_EQ(ParseCliOptions({"--version"}).Command, CliCommand::Version);
}

TEST(CliOptions, LevelTakesItsScanSettings) {
  const CliOptions options =
      ParseCliOptions({"level", "song.wav", "--tesvia", "5", "--balance", "-20", "--channels", "mono"});
  EXPECT_EQ(options.Command, CliCommand::Level);
  EXPECT_EQ(options.Input, "song.wav");
  EXPECT_EQ(options.AmountPosition(), 0);
  EXPECT_EQ(options.Balance, -20);
  EXPECT_FALSE(options.Stereo);
}

struct BatchCase {
  std::vector<std::string> args;
  // Must not be empty, because the test calls front() on it. For convert without --out-dir the
  // last name is the output and does not belong here.
  std::vector<std::string> inputs;
  std::string outDir;
  // 0 means no job count was given. It cannot be typed, since the accepted range is 1 to 1024.
  int jobs;
  // For convert, --out-dir makes it a batch even with a single input. For level, two files do, and
  // one does not.
  bool batch;
};

class BatchCommandLines : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchCommandLines, NameTheInputsTheFolderAndTheJobs) {
  const CliOptions options = ParseCliOptions(GetParam().args);
  EXPECT_EQ(options.Inputs, GetParam().inputs);
  EXPECT_EQ(options.Input, GetParam().inputs.front());
  EXPECT_EQ(options.OutDir, GetParam().outDir);
  EXPECT_EQ(options.JobCount, GetParam().jobs);
  EXPECT_EQ(options.IsBatch(), GetParam().batch);
}

// The job count is written as -j 3, -j4 and --jobs=2 to cover the separate, attached and long
// spellings.
INSTANTIATE_TEST_SUITE_P(
    Batch, BatchCommandLines,
    testing::Values(BatchCase{Args{"convert", "a.mp3", "b.wav"}, {"a.mp3"}, "", 0, false},
                    BatchCase{Args{"convert", "a.mp3", "b.flac", "c.ogg", "--out-dir", "out"},
                              {"a.mp3", "b.flac", "c.ogg"},
                              "out",
                              0,
                              true},
                    BatchCase{Args{"convert", "--out-dir=out", "a.mp3", "-j", "3"}, {"a.mp3"}, "out", 3, true},
                    BatchCase{
                        Args{"convert", "-j4", "a.mp3", "b.mp3", "--out-dir", "o"}, {"a.mp3", "b.mp3"}, "o", 4, true},
                    BatchCase{Args{"level", "a.mp3", "b.mp3", "--jobs=2"}, {"a.mp3", "b.mp3"}, "", 2, true},
                    BatchCase{Args{"level", "a.mp3"}, {"a.mp3"}, "", 0, false}));

}  // namespace
