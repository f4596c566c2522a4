/*
 * Drives an Engine with real files in a temporary folder and checks both the result it returns and
 * what is left on disk. The shared fixture sets the filter so that a conversion reproduces the
 * source's samples, which lets tests compare whole files byte by byte. Tests open a source first,
 * then convert, scan, measure, seek or read blocks from that one open source. The parameterized
 * suites cross a table of damaged, altered or truncated sources with the three operations that
 * read a source whole. Changes in the middle of an operation are made from the PumpMessages hook,
 * which the engine calls while it works.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

#include "DamagedFixtures.h"
#include "EngineFixture.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;
using namespace damagedfixtures;

class EngineTest : public EngineFixture {
 protected:
  EngineTest() {
    // Full level with the filter off: the output is the source's samples.
    level.SetPosition(0);
    control.FilterOff = true;
    // Comes after the slider and the switch are set: the helpers below hand control.Filter to the
    // engine, so both settings have to reach it first. Tests that compare a converted file with
    // its source byte for byte depend on this.
    control.ApplySliders();
  }

  // Ramp gives 88200 samples, which in two channels are 44100 frames, one second at 44100 Hz.
  std::string OneSecondWav(const std::string& name) { return folder.Write(name, Wav(2, Ramp(2 * 44100, 5, 7))); }

  // A failed ASSERT returns from this helper only, not from the test that called it, so the test
  // runs on without the source it wanted; the path in the message tells which one it was.
  void Open(const std::string& path) { ASSERT_EQ(engine.Open(path).Status, Engine::Opened::Ready) << path; }

  // The target is written as 16-bit stereo whatever the source's layout, so a frame in it takes 4
  // bytes; the length check for cut WAV files counts on that.
  TaskResult Convert(const std::string& target, const ConvertHooks& hooks = {}) {
    return engine.Convert(target, 2, control.Filter, hooks);
  }

  // As the front ends scan: the level is taken from a complete scan only.
  TaskResult Scan(const ConvertHooks& hooks = {}) {
    PlainProgress progress;
    const TaskResult result = engine.ScanLevel(control.Filter, control.Stats, progress, hooks, 2);
    if (result.IsDone()) control.ApplyScanResult();
    return result;
  }

  // A set makes the comparison independent of the order in which the directory is listed, and
  // shows a leftover temporary file as an extra name.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(""))) {
      names.insert(entry.path().filename());
    }
    return names;
  }
};

TEST_F(EngineTest, AMissingPathAFolderOrAPipeIsRefusedAndLeavesTheOpenSourceAsItWas) {
  Open(OneSecondWav("in.wav"));
  std::int16_t block[8820];
  // The size passed is one less than the number of elements in the array, as in the other reads
  // here. The block holds 4410 stereo frames, so nine reads take at most 39690 of the 44100 and
  // the tenth still finds some.
  for (int i = 0; i < 10; ++i) ASSERT_GT(engine.ReadBlock(block, 8819, true).Frames, 0);
  const std::int64_t position = engine.Position();
  const int progress = engine.Progress();
  // With a progress of 0 the comparison below could not tell an untouched source from one that was
  // reset.
  ASSERT_GT(progress, 0);
  const std::string pipe = folder.Path("pipe.wav");
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so an
  // engine that opened it that way before looking at its type would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& [path, status] :
       {std::pair{folder.Path("missing.wav"), Engine::Opened::NotFound},
        std::pair{folder.Path(""), Engine::Opened::NotRegular}, std::pair{pipe, Engine::Opened::NotRegular}}) {
    EXPECT_EQ(engine.Open(path).Status, status) << path;
    EXPECT_TRUE(engine.HasSource());
    EXPECT_EQ(engine.Position(), position);
    EXPECT_EQ(engine.Progress(), progress) << "the progress still follows the reader in use";
  }
}

// Unlike a path refused for its type or absence, a regular file that no reader accepts costs the
// engine the source it had. The WAV made here has a format chunk but no data chunk.
TEST_F(EngineTest, AFileNoReaderServesLeavesNoSourceAndNothingToConvert) {
  Open(OneSecondWav("in.wav"));
  const std::string bad = folder.Write("bad.wav", Riff(Fmt(2)));
  const Engine::OpenResult opened = engine.Open(bad);
  EXPECT_EQ(opened.Status, Engine::Opened::CannotOpen);
  EXPECT_EQ(opened.Reason.OneLine(), bad + " ReadWaveHdr:\"data\" errors");
  EXPECT_FALSE(engine.HasSource());
  EXPECT_EQ(engine.Position(), -1);
  const std::string target = folder.Write("out.wav", "precious");
  // With no source the conversion has to fail before it touches the target, which keeps its old
  // content.
  EXPECT_TRUE(Convert(target).IsFailed());
  EXPECT_TRUE(Scan().IsFailed());
  EXPECT_EQ(ReadAll(target), "precious");
}

// On a POSIX system removing a name leaves the data reachable through a descriptor already open,
// so this passes only if the engine does not go back to the path. A source that goes through the
// decoder behaves differently: see DecodedSourceDeleted below.
TEST_F(EngineTest, ASourceDeletedAfterOpeningConvertsInFullFromTheOpenFile) {
  const std::string source = OneSecondWav("in.wav");
  const std::string expected = ReadAll(source);
  Open(source);
  std::filesystem::remove(source);
  ASSERT_TRUE(Convert(folder.Path("out.wav")).IsDone());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' bytes into the log.
  EXPECT_TRUE(ReadAll(folder.Path("out.wav")) == expected);
}

// ---- Sources that fail the operations reading them whole ----------------------------

// The three operations that read the whole source.
enum class Operation { Convert, Scan, Measure };

// Supplies the ending of the parameterized test names, which GoogleTest requires to be unique
// within a suite and free of spaces and punctuation.
const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::Convert:
      return "Convert";
    case Operation::Scan:
      return "Scan";
    case Operation::Measure:
      return "Measure";
  }
  return "";
}

// Shared by two suites, each of which runs every source once per operation: 11 failing sources
// make 33 tests, 5 cut WAV files make 15.
const auto kOperations = testing::Values(Operation::Convert, Operation::Scan, Operation::Measure);

struct SourceFailure {
  const char* name;
  const char* file;
  std::function<std::string(TempFolder&)> make;  // the source, written into the folder
  // Done to the source after it was opened: at once (`atPump` 0) or in the
  // given round of the operation's event pumping.
  std::function<void(const std::string& source)> change;
  // Rounds count from 1. The round must come before the operation ends, or the source is read
  // intact and the expected failure does not happen.
  int atPump;
  testing::Matcher<std::string> step;  // what the failure says of the source
  // Expected value of AlreadyReported() for the failure; of the cases below only the damaged FLAC
  // sets it.
  bool alreadyReported;
};

class SourceFailures : public EngineTest, public testing::WithParamInterface<std::tuple<SourceFailure, Operation>> {
 protected:
  // Runs the operation (a conversion over an existing target).
  TaskResult Run(const std::string& source, const std::string& target) {
    const auto& [c, operation] = GetParam();
    // The caller has already opened the source, so this alters a file the engine holds. Done
    // before Open, it would merely offer the engine a different source.
    if (c.change && c.atPump == 0) c.change(source);
    int pumps = 0;
    ConvertHooks hooks;
    // The two fields are copied into captures of their own because C++17 does not let a lambda
    // capture a structured binding such as c. The counter is captured by reference, which is fine
    // as the hook is used only during the call below.
    hooks.PumpMessages = [&, change = c.change, at = c.atPump] {
      // The count is raised before it is compared, so the change happens once. With atPump 3,
      // rounds 1 and 2 pass, round 3 changes the file and round 4 no longer matches. With atPump 0
      // the first count is already 1, so the change made above is not repeated.
      if (change && ++pumps == at) change(source);
    };
    Loudness loudness;
    switch (operation) {
      case Operation::Convert:
        return Convert(target, hooks);
      case Operation::Scan:
        return Scan(hooks);
      case Operation::Measure:
        return engine.Measure(2, control.Filter, hooks, loudness);
    }
    // Not reached for the three enumerators; for another value, the Done returned would fail the
    // test's check that the operation failed.
    return TaskResult::Done();
  }
};

TEST_P(SourceFailures, FailTheOperationAndLeaveTheTargetAndTheLevelAsTheyWere) {
  const auto& [c, operation] = GetParam();
  const std::string source = c.make(folder);
  Open(source);
  const std::string target = folder.Write("out.wav", "precious");
  // Taken once the target exists, so that a name appearing later can only come from the operation.
  const std::set<std::string> before = Names();
  const int levelBefore = level.Position();
  const TaskResult result = Run(source, target);
  ASSERT_TRUE(result.IsFailed());
  EXPECT_EQ(result.Reason().File, source);
  EXPECT_THAT(result.Reason().Step, c.step);
  // The failure lies in the source's content or state, so no system error text accompanies it.
  EXPECT_EQ(result.Reason().SystemText, "");
  EXPECT_EQ(result.AlreadyReported(), c.alreadyReported);
  EXPECT_EQ(ReadAll(target), "precious");
  // Checks for added names rather than equal sets, since one case deletes the source and so leaves
  // fewer names than before.
  for (const std::string& name : Names()) EXPECT_TRUE(before.count(name)) << name << ": no temporary file left";
  EXPECT_EQ(level.Position(), levelBefore) << "no level from part of the source";
  // A failure must also release the engine, or it would go on refusing other sources as busy.
  EXPECT_FALSE(engine.IsBusy());
}

// Keeps the 44-byte header and 5000 stereo 16-bit frames of 4 bytes, 20044 bytes in all. The
// header is not rewritten and goes on announcing the original length.
void Shorten(const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 44 + 4 * 5000), 0); }

// Noise over the middle of the file, in place: a size and a header as
// they were.
void WriteNoiseOver(const std::string& path) {
  // Starts at half the file's size. For one second of 16-bit stereo, 176444 bytes, the noise
  // covers offsets 88222 to 92221, well inside the file, so its size stays the same.
  WriteOver(path, static_cast<off_t>(std::filesystem::file_size(path) / 2), std::string(4000, '\x7F'));
}

// A 24-bit file, read through the converting input, dated back.
std::string TwentyFourBitWav(TempFolder& folder) {
  const std::string path = folder.Write(
      "in24.wav",
      Riff(Fmt(2, 44100, 24) + Chunk("data", widefixtures::IntegerSamples(widefixtures::Sine(44100, 2, 44100), 24))));
  // Dating the file back makes a later write show in its modification time even where the file
  // system keeps coarse times.
  MakeOld(path);
  return path;
}

const auto kChanged = testing::Eq("has changed since it was opened");
// The seconds read depend on where the decoder stops in the part left.
const auto kHalfSecondCutShort =
    testing::MatchesRegex("is damaged or cut short: only 0\\.[0-9]{3} s of the 0\\.500 s it announces could be read");

// A null change marks a source that is already damaged when it is opened; the others are altered
// afterwards. In both kinds Open has to succeed, because the test asserts that before it runs the
// operation.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceFailures,
    testing::Combine(
        testing::Values(
            SourceFailure{"DamagedFlac", "damaged.flac",
                          [](TempFolder& f) { return f.Write("damaged.flac", DamagedFlac()); }, nullptr, 0,
                          testing::Eq("could not be converted to its end"), true},
            SourceFailure{"WavWrittenOverInPlace", "in.wav",
                          [](TempFolder& f) { return f.Write("in.wav", Wav(2, Ramp(2 * 44100 * 3))); },
                          [](const std::string& path) { std::ofstream(path, std::ios::binary) << OtherFormatWav(); }, 0,
                          kChanged, false},
            // Longer than the conversion's ring, so that the cut comes before the
            // reading reaches the end.
            SourceFailure{"WavCutWhileRead", "in.wav",
                          [](TempFolder& f) { return f.Write("in.wav", Wav(2, Ramp(2 * 44100 * 10))); }, Shorten, 3,
                          kChanged, false},
            SourceFailure{"DecodedSourceDeleted", "in.wav",
                          [](TempFolder& f) { return f.Write("in.wav", Riff(Fmt(2, 22050) + Data(Ramp(2 * 22050)))); },
                          [](const std::string& path) { std::filesystem::remove(path); }, 0,
                          testing::Eq("can no longer be read from its start"), false},
            // Nothing in the header changes; the samples read are not the
            // ones opened.
            SourceFailure{"WavWrittenOverWithTheSameSize", "in.wav",
                          [](TempFolder& f) {
                            const std::string path = f.Write("in.wav", Wav(2, Ramp(2 * 44100)));
                            // Has to happen before the test opens the file, so that the engine
                            // meets the old date and the noise written later brings a new one.
                            MakeOld(path);
                            return path;
                          },
                          WriteNoiseOver, 2, kChanged, false},
            SourceFailure{"TwentyFourBitWavWrittenOverWithTheSameSize", "in24.wav", TwentyFourBitWav, WriteNoiseOver, 2,
                          kChanged, false},
            SourceFailure{"TwentyFourBitWavCutWhileRead", "in24.wav", TwentyFourBitWav,
                          [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 10000), 0); }, 2, kChanged,
                          false},
            SourceFailure{"FlacCutWhileRead", "in.flac",
                          [](TempFolder& f) { return f.Write("in.flac", Fixture("tone44k_stereo.flac")); },
                          [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 6000), 0); }, 1, kChanged,
                          false},
            SourceFailure{"FlacCutShort", "cut.flac",
                          [](TempFolder& f) { return f.Write("cut.flac", CutShort("tone44k_stereo.flac")); }, nullptr,
                          0, kHalfSecondCutShort, false},
            SourceFailure{
                "AiffCutShort", "cut.aiff",
                [](TempFolder& f) { return f.Write("cut.aiff", CutShort("tone44k_stereo.aiff")); }, nullptr, 0,
                testing::MatchesRegex(
                    "is damaged or cut short: only 0\\.[0-9]{3} s of the 0\\.050 s it announces could be read"),
                false},
            SourceFailure{"OggWithItsEndDamaged", "end.ogg",
                          [](TempFolder& f) { return f.Write("end.ogg", OggWithItsEndDamaged()); }, nullptr, 0,
                          testing::MatchesRegex("is damaged: its end could not be read, and [0-9.]+ s came before it"),
                          false}),
        kOperations),
    [](const testing::TestParamInfo<std::tuple<SourceFailure, Operation>>& info) {
      return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
    });

// ---- WAV files cut short ------------------------------------------------------------

struct CutWav {
  const char* name;
  std::string bytes;
  // What the data chunk announces less what the file holds. In the TwentyFourBit case 4410 frames
  // of 6 bytes are announced, 26460 bytes, and 2205 frames are there, 13230 bytes; the missing
  // 13230 bytes last 2205 / 44100 = 0.050 s.
  std::uint64_t missingBytes;  // 0: the size tells no length
  const char* missing;         // how the warning says it
  // Counted after rate conversion: the AtAnotherRate source holds 22050 mono frames at 22050 Hz,
  // one second, which become 44100 frames in the target.
  std::size_t frames;          // what a conversion writes, at 44100 Hz
};

class WavFilesCutShort : public EngineTest, public testing::WithParamInterface<std::tuple<CutWav, Operation>> {};

// A WAV file whose data chunk runs past the end of the file is read to the
// end of the file, and the operation says how much was not there.
TEST_P(WavFilesCutShort, AreReadToTheirEndWithAWarningOfWhatIsMissing) {
  const auto& [c, operation] = GetParam();
  const std::string source = folder.Write("cut.wav", c.bytes);
  Open(source);
  Loudness loudness;
  const TaskResult result = operation == Operation::Convert ? Convert(folder.Path("out.wav"))
                            : operation == Operation::Scan  ? Scan()
                                                            : engine.Measure(2, control.Filter, {}, loudness);
  ASSERT_TRUE(result.IsDone()) << result.Reason().OneLine();
  if (c.missingBytes == 0) {
    EXPECT_EQ(result.Warning().OneLine(), "");
    EXPECT_FALSE(result.Missing());
  } else {
    EXPECT_EQ(result.Warning().OneLine(), source + " is cut short: its data chunk runs " + c.missing +
                                              " past the end of the file; what is there was read");
    // Asserted, not merely expected, because the next line dereferences it.
    ASSERT_TRUE(result.Missing());
    EXPECT_EQ(result.Missing()->Bytes, c.missingBytes);
  }
  // Missing data is a warning on an operation that is done, so the failure reason stays empty.
  EXPECT_EQ(result.Reason().OneLine(), "");
  if (operation == Operation::Convert) {
    // Takes off the 44-byte header and divides by 4 bytes a stereo frame: 88244 bytes give 22050
    // frames. The margin of 2 frames leaves room for rounding when the rate is converted.
    EXPECT_NEAR(double(std::filesystem::file_size(folder.Path("out.wav")) - 44) / 4, double(c.frames), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WavFilesCutShort,
    testing::Combine(
        testing::Values(CutWav{"ReadDirectly", DataBeyondTheEndWav(), 44100, "0.500 s (44100 bytes)", 22050},
                        CutWav{"AtAnotherRate", Riff(Fmt(1, 22050) + "data" + Le32(4 * 22050) + Samples(Ramp(22050))),
                               44100, "1.000 s (44100 bytes)", 44100},
                        CutWav{"TwentyFourBit",
                               Riff(Fmt(2, 44100, 24) + "data" + Le32(6 * 4410) +
                                    widefixtures::IntegerSamples(widefixtures::Sine(2205, 2, 44100), 24)),
                               6 * 2205, "0.050 s (13230 bytes)", 2205},
                        CutWav{
                            "Rf64",
                            widefixtures::Rf64(Fmt(2, 44100, 24),
                                               widefixtures::IntegerSamples(widefixtures::Sine(4410, 2, 44100), 24), 6)
                                .substr(0, 80 + 6 * 2205),
                            6 * 2205, "0.050 s (13230 bytes)", 2205},
                        // Left by a writer that streamed: no length to miss.
                        CutWav{"StreamingSizes", StreamingSizesWav(), 0, "", 4410}),
        kOperations),
    [](const testing::TestParamInfo<std::tuple<CutWav, Operation>>& info) {
      return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
    });

// ---- Conversion ---------------------------------------------------------------------

TEST_F(EngineTest, NothingReplacesTheSourceWhileAnOperationReadsIt) {
  const std::string first = OneSecondWav("first.wav");
  // Other ramp arguments than the first file's, so the output shows which of the two was read.
  const std::string second = folder.Write("second.wav", Wav(2, Ramp(2 * 44100, 9, 11)));
  Open(first);
  std::vector<Engine::Opened> refusals;
  ConvertHooks hooks;
  hooks.PumpMessages = [&] {
    // Tries only in the first round, however many there are. Comparing with a list of exactly one
    // Busy below also proves that the hook ran at all.
    if (refusals.empty()) refusals.push_back(engine.Open(second).Status);
  };
  ASSERT_TRUE(Convert(folder.Path("out.wav"), hooks).IsDone());
  EXPECT_EQ(refusals, std::vector<Engine::Opened>{Engine::Opened::Busy});
  EXPECT_TRUE(ReadAll(folder.Path("out.wav")) == ReadAll(first));
  EXPECT_EQ(engine.Open(second).Status, Engine::Opened::Ready) << "free again once the conversion ended";
}

// The longest name the file system allows, for a new target and over an
// existing one: what is written meanwhile needs no longer name.
TEST_F(EngineTest, ATargetWithTheLongestNameIsWritten) {
  const std::string source = OneSecondWav("in.wav");
  Open(source);
  // 251 characters and the 4 of the extension make 255, the usual limit for one name. A temporary
  // file named by adding to the target's name would be over it.
  const std::string target = folder.Path(std::string(251, 'n') + ".wav");
  ASSERT_TRUE(Convert(target).IsDone());
  EXPECT_TRUE(ReadAll(target) == ReadAll(source));
  // The second conversion now meets an existing file, with content short enough that any of it
  // left over would show in the comparison.
  std::ofstream(target, std::ios::binary) << "old";
  ASSERT_TRUE(Convert(target).IsDone());
  EXPECT_TRUE(ReadAll(target) == ReadAll(source));
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(EngineTest, AStoppedConversionLeavesTheTargetAsItWas) {
  Open(OneSecondWav("in.wav"));
  const std::string target = folder.Write("out.wav", "precious");
  ConvertHooks hooks;
  // Asks for the stop from the first time the engine looks, and the outcome must be stopped, not
  // failed or done.
  hooks.StopRequested = [] { return true; };
  EXPECT_TRUE(Convert(target, hooks).IsStopped());
  EXPECT_EQ(ReadAll(target), "precious");
  EXPECT_EQ(Names(), (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST_F(EngineTest, TheSourceUnderAnyNameAndDevicesAreNoTargets) {
  const std::string source = OneSecondWav("in.wav");
  const std::string original = ReadAll(source);
  Open(source);
  // A hard link is a second name for the same file and a symbolic link leads to it, so comparing
  // path strings would recognise neither as the source.
  std::filesystem::create_hard_link(source, folder.Path("hard.wav"));
  std::filesystem::create_symlink(source, folder.Path("soft.wav"));
  for (const std::string& target : {source, folder.Path("hard.wav"), folder.Path("soft.wav")}) {
    EXPECT_TRUE(engine.IsSourceFile(target)) << target;
    const TaskResult result = Convert(target);
    ASSERT_TRUE(result.IsFailed()) << target;
    EXPECT_EQ(result.Reason().OneLine(), target + " is the file being converted");
  }
  // Refusing is not enough: a target opened for writing before the check would already have
  // emptied the source.
  EXPECT_TRUE(ReadAll(source) == original);
  EXPECT_FALSE(engine.IsSourceFile(folder.Path("other.wav")));
  const TaskResult device = Convert("/dev/null");
  ASSERT_TRUE(device.IsFailed());
  EXPECT_EQ(device.Reason().OneLine(), "/dev/null is not a regular file.");
}

TEST_F(EngineTest, AWriteFailureNamesTheTargetAndTheSystemsReason) {
  Open(OneSecondWav("in.wav"));
  const TaskResult result = Convert(folder.Path("no/folder/out.wav"));
  ASSERT_TRUE(result.IsFailed());
  EXPECT_EQ(result.Reason().File, folder.Path("no/folder/out.wav"));
  EXPECT_EQ(result.Reason().Step, "can not be created");
  // Built from the error number instead of spelled out, since the wording belongs to the C library
  // and its locale.
  EXPECT_EQ(result.Reason().SystemText, std::strerror(ENOENT));
}

// ---- Seeking ---------------------------------------------------------------------------

// Every frame from `from` on, read in blocks of `frames`.
std::vector<std::int16_t> ReadFrom(Engine& engine, int channels, int frames = 4410) {
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> block(static_cast<std::size_t>(frames * channels));
  for (;;) {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read
    // is thus recorded, and the loop still ends once a read brings no frames.
    const Engine::Block read = engine.ReadBlock(block.data(), frames * channels - 1, channels == 2);
    EXPECT_TRUE(read.Result.IsDone());
    if (read.Frames <= 0) return all;
    // Copies only the frames delivered, as the last block may be partly filled and still hold
    // samples of the one before.
    all.insert(all.end(), block.begin(), block.begin() + read.Frames * channels);
  }
}

struct SeekCase {
  const char* name;
  const char* file;  // in the test data, or "" for a WAV made here
  bool decoded;
};

class Seeking : public EngineTest, public testing::WithParamInterface<SeekCase> {};

// After a seek, each frame is the one a reading from the start gives there,
// for a WAV read directly and for every decoded kind alike.
TEST_P(Seeking, GoesToTheFrameAReadingFromTheStartGives) {
  const SeekCase& c = GetParam();
  const std::string path = *c.file ? std::string(RUVOWF_TEST_DATA) + "/" + c.file : OneSecondWav("in.wav");
  Open(path);
  EXPECT_EQ(engine.IsDecoded(), c.decoded);
  // An estimate from the header until the end is reached (the MP3 files
  // count their encoder's info frame and tags).
  EXPECT_NEAR(static_cast<double>(engine.LengthFrames()), 44100 * (c.decoded ? 0.5 : 1), 44100 * 0.6);
  // The reference for the seeks below. Reading to the end also makes the length exact, so this has
  // to come before the seek positions are worked out from it.
  const std::vector<std::int16_t> whole = ReadFrom(engine, 2);
  const std::int64_t frames = static_cast<std::int64_t>(whole.size() / 2);
  EXPECT_EQ(engine.LengthFrames(), frames) << "known exactly once read to the end";
  // Each pass reads to the end, so every seek in this list starts there and goes backwards, by
  // half the source, nearly all of it, 777 frames and all of it.
  for (const std::int64_t at : {frames / 2, std::int64_t{1}, frames - 777, std::int64_t{0}}) {
    ASSERT_TRUE(engine.Seek(at).IsDone()) << at;
    EXPECT_EQ(engine.PositionFrames(), at);
    // Another block size than the reference reading used, so the samples must not depend on where
    // blocks begin.
    const std::vector<std::int16_t> rest = ReadFrom(engine, 2, 1234);
    // The sizes must agree before std::equal runs, which would otherwise read beyond the
    // reference. With 44100 frames and a seek to 22050, 88200 - 44100 = 44100 samples remain.
    ASSERT_EQ(rest.size(), whole.size() - static_cast<std::size_t>(2 * at)) << at;
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + 2 * at)) << at;
    EXPECT_EQ(engine.PositionFrames(), frames);
  }
  ASSERT_TRUE(engine.Seek(frames + 5000).IsDone());
  EXPECT_EQ(engine.PositionFrames(), frames) << "past the end it stands at the end";
}

INSTANTIATE_TEST_SUITE_P(Sources, Seeking,
                         testing::Values(SeekCase{"Wav", "", false}, SeekCase{"Mp3", "tone44k_stereo.mp3", true},
                                         SeekCase{"Mp3At48000", "tone48k_stereo.mp3", true},
                                         SeekCase{"Flac", "tone44k_stereo.flac", true},
                                         SeekCase{"Opus", "tone48k_stereo.opus", true}),
                         [](const testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

// ---- Playback reads -----------------------------------------------------------------

TEST_F(EngineTest, ABlockReadInTheOtherLayoutFailsAndClosesTheSource) {
  Open(OneSecondWav("in.wav"));
  std::int16_t block[4410];
  // The last argument asks for mono while the source is stereo. The engine gives up the source
  // instead of delivering frames in a layout the caller did not expect.
  const Engine::Block read = engine.ReadBlock(block, 4409, false);
  EXPECT_TRUE(read.Result.IsFailed());
  EXPECT_EQ(read.Result.Reason().Step, "the playback format no longer matches the source");
  EXPECT_FALSE(engine.HasSource());
  EXPECT_EQ(engine.Position(), -1);
}

TEST_F(EngineTest, ARewindOfASourceWrittenOverSaysSoInsteadOfReadingOtherData) {
  const std::string source = OneSecondWav("in.wav");
  Open(source);
  // Succeeds on the untouched file, so the failure below can be put down to the overwriting.
  EXPECT_TRUE(engine.Rewind().IsDone());
  // Opening the stream truncates and rewrites the same file, so a descriptor already open sees the
  // new bytes, unlike after a removal. The temporary stream is closed at the end of the statement,
  // before the rewind.
  std::ofstream(source, std::ios::binary) << OtherFormatWav();
  const TaskResult rewound = engine.Rewind();
  ASSERT_TRUE(rewound.IsFailed());
  EXPECT_EQ(rewound.Reason().OneLine(), source + " has changed since it was opened");
}

TEST_F(EngineTest, BlocksComeInTheWavReadersFormatOrTheConvertingInputsOutput) {
  Open(folder.Write("mono.wav", Wav(1, Ramp(4410))));
  EXPECT_FALSE(engine.IsDecoded());
  Engine::PcmFormat format = engine.BlockFormat();
  EXPECT_EQ(format.Channels, 1);
  EXPECT_EQ(format.SamplesPerSec, 44100u);
  EXPECT_EQ(format.BitsPerSample, 16);

  Open(std::string(RUVOWF_TEST_DATA) + "/tone22k_mono.mp3");
  EXPECT_TRUE(engine.IsDecoded());
  format = engine.BlockFormat();
  EXPECT_EQ(format.Channels, 2) << "decoded to stereo until the scan chooses otherwise";
  EXPECT_EQ(format.SamplesPerSec, 44100u);
  EXPECT_EQ(format.BitsPerSample, 16);
  PlainProgress progress;
  // The last argument, 1, turns the decoded output to mono. The block format is therefore asked
  // for again afterwards: one obtained before a scan may no longer fit the blocks that follow.
  ASSERT_TRUE(engine.ScanLevel(control.Filter, control.Stats, progress, {}, 1).IsDone());
  EXPECT_EQ(engine.BlockFormat().Channels, 1);
  EXPECT_EQ(engine.Channels(), 1);
}

}  // namespace
