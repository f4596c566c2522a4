#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ConvertLoop.h"
#include "EnhanceFilter.h"
#include "FileErrors.h"
#include "TMWaveFile.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// A source in memory with the readers' block contract. Its rewind goes into
// the hooks' journal; its reads, which run on the loop's reading thread, are
// only counted.
class MemorySource : public TMWaveInFl {
 public:
  MemorySource(std::vector<std::int16_t> samples, int channels, std::vector<std::string>& journal)
      : samples_(std::move(samples)), channels_(channels), journal_(journal) {}

  std::int64_t DataLength() override { return Frames(); }
  std::int64_t DataPosition() override { return position_; }
  bool Restart() override {
    position_ = 0;
    journal_.push_back("restart");
    return true;
  }
  wIoChannels GetChannels() override { return channels_ == 1 ? wioMono : wioStereo; }
  int Progress() override { return 0; }
  int ReadSamples(std::int16_t* buffer, int lastIndex) override {
    if (++reads == failAtRead) throw EReadError("source broke");
    const std::size_t frames = std::min<std::size_t>(std::size_t(lastIndex + 1) / channels_, Frames() - position_);
    const auto first = samples_.begin() + std::ptrdiff_t(position_ * channels_);
    std::copy_n(first, frames * channels_, buffer);
    std::fill(buffer + frames * channels_, buffer + lastIndex + 1, std::int16_t{0});
    position_ += frames;
    return int(frames);
  }

  int failAtRead = 0;
  int reads = 0;

 private:
  std::size_t Frames() const { return samples_.size() / channels_; }

  std::vector<std::int16_t> samples_;
  std::size_t channels_;
  std::vector<std::string>& journal_;
  std::size_t position_ = 0;
};

class ConvertLoopTest : public testing::Test {
 protected:
  // Targets under which the filter passes every sample through unchanged.
  void PassThrough() { filter.SetParameters(1, 1, 0, 1.0); }

  void OpenWriter(int channels) {
    writer.SetChannels(channels == 1 ? wioMono : wioStereo);
    writer.SetFileName(folder.Path("out.wav"));
    writer.OpenWrite();
  }

  // The data the writer stored, after closing it.
  std::vector<std::int16_t> Written() {
    writer.Close();
    const std::string bytes = ReadAll(folder.Path("out.wav"));
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }

  ConvertHooks JournalHooks(bool stopAtOnce = false) {
    ConvertHooks hooks;
    hooks.PumpMessages = [this] { journal.push_back("pump"); };
    hooks.BlockTaken = [this](const ReadMark& mark) { journal.push_back("block at " + std::to_string(mark.Position)); };
    hooks.ShowProgress = [this] { journal.push_back("progress"); };
    hooks.ReportOverflow = [this] { journal.push_back("overflow"); };
    hooks.StopRequested = [this, stopAtOnce] {
      journal.push_back("stop?");
      return stopAtOnce;
    };
    return hooks;
  }

  TempFolder folder;
  TMWaveFile writer;
  EnhanceFilter filter;
  std::vector<std::string> journal;
};

// --- Channel layouts at pass-through settings ---------------------------------------

struct LayoutCase {
  const char* name;
  int sourceChannels;
  int writerChannels;
  std::size_t frames;
};

class ChannelLayouts : public ConvertLoopTest, public testing::WithParamInterface<LayoutCase> {};

std::vector<std::int16_t> Expected(const std::vector<std::int16_t>& source, int from, int to) {
  if (from == to) return source;
  std::vector<std::int16_t> out;
  if (from == 2) {
    for (std::size_t k = 0; k + 1 < source.size(); k += 2) out.push_back(std::int16_t((source[k] + source[k + 1]) / 2));
  } else {
    for (std::int16_t s : source) out.insert(out.end(), {s, s});
  }
  return out;
}

TEST_P(ChannelLayouts, WriteTheSourceUnchangedInTheWritersLayout) {
  const LayoutCase& c = GetParam();
  PassThrough();
  // Extremes and mixed signs so that the mono mix shows its rounding.
  std::vector<std::int16_t> source = Ramp(c.frames * std::size_t(c.sourceChannels), -32768, 7919);
  if (source.size() >= 8) {
    std::copy_n(std::vector<std::int16_t>{-1, -2, 32767, 32767, -32768, -32768, 3, -6}.begin(), 8, source.begin());
  }
  MemorySource input(source, c.sourceChannels, journal);
  OpenWriter(c.writerChannels);
  ConvertLoop(input, filter, writer, {});
  EXPECT_EQ(writer.FramesWritten(), std::int32_t(c.frames));
  EXPECT_EQ(Written(), Expected(source, c.sourceChannels, c.writerChannels));
}

// 2048 stereo or 4096 mono frames fill a block; the odd counts end short.
INSTANTIATE_TEST_SUITE_P(Layouts, ChannelLayouts,
                         testing::Values(LayoutCase{"StereoToStereo", 2, 2, 2048 * 3},
                                         LayoutCase{"StereoToStereoShortLastBlock", 2, 2, 2048 * 2 + 5},
                                         LayoutCase{"StereoToMono", 2, 1, 2048 + 333},
                                         LayoutCase{"MonoToStereo", 1, 2, 4096 + 7},
                                         LayoutCase{"MonoToMono", 1, 1, 4095}, LayoutCase{"EmptyStereo", 2, 2, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(ChannelAdaptation, MixTruncatesTowardZero) {
  std::vector<std::int16_t> buffer = {-1, -2, 1, 2, -3, 0, 32767, 32767, -32768, -32768, -32768, 32767};
  MixToMono(buffer.data(), 6);
  EXPECT_EQ(std::vector<std::int16_t>(buffer.begin(), buffer.begin() + 6),
            (std::vector<std::int16_t>{-1, 1, -1, 32767, -32768, 0}));
}

TEST(ChannelAdaptation, SpreadDoublesEverySampleInPlace) {
  std::vector<std::int16_t> buffer = {5, -7, 32767, 0, 0, 0};
  SpreadToStereo(buffer.data(), 3);
  EXPECT_EQ(buffer, (std::vector<std::int16_t>{5, 5, -7, -7, 32767, 32767}));
}

// --- The loop's course ----------------------------------------------------------------

TEST_F(ConvertLoopTest, FilterRunsOnAcrossBlocksAsOneSignal) {
  filter.SetParameters(1, 1, 0.25, 0.8);
  const std::vector<std::int16_t> source = Ramp(2 * 5000, -20000, 4111);
  std::vector<std::int16_t> whole = source;
  EnhanceFilter reference = filter;
  reference.Reset();
  reference.ProcessStereo(whole.data(), 5000);

  MemorySource input(source, 2, journal);
  OpenWriter(2);
  filter.OutputPeak = 12345;  // stale state from an earlier run is reset
  ConvertLoop(input, filter, writer, {});
  EXPECT_EQ(Written(), whole);
}

TEST_F(ConvertLoopTest, EmptySourceMakesOnePassAndWritesNothing) {
  MemorySource input({}, 2, journal);
  OpenWriter(2);
  ConvertLoop(input, filter, writer, JournalHooks());
  EXPECT_EQ(journal, (std::vector<std::string>{"restart", "pump", "block at 0", "progress", "stop?"}));
  EXPECT_EQ(input.reads, 1);
  EXPECT_EQ(ReadAll(folder.Path("out.wav")).size(), 44u);
}

TEST_F(ConvertLoopTest, HooksRunAroundEveryBlockAndOverflowIsReportedOncePerBlock) {
  filter.SetParameters(1, 1, 0.5, 1.0);
  MemorySource input(std::vector<std::int16_t>(4096 + 10, 16000), 1, journal);
  OpenWriter(1);
  ConvertLoop(input, filter, writer, JournalHooks());
  // Each block's hooks tell where that block, not the reading ahead, ends.
  EXPECT_EQ(journal, (std::vector<std::string>{"restart", "pump", "block at 4096", "overflow", "progress", "stop?",
                                               "pump", "block at 4106", "overflow", "progress", "stop?", "pump",
                                               "block at 4106", "progress", "stop?"}));
  EXPECT_EQ(input.reads, 3);
}

TEST_F(ConvertLoopTest, StopDuringTheFirstBlockEndsTheLoopAndDeletesTheFile) {
  PassThrough();
  MemorySource input(Ramp(2 * 1000000), 2, journal);
  OpenWriter(2);
  ConvertLoop(input, filter, writer, JournalHooks(true));
  EXPECT_EQ(writer.OpenMode(), TMWaveFile::kClosed);
  EXPECT_LE(writer.FramesWritten(), 2048);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "stop?"), 1);
  EXPECT_LE(input.reads, 128) << "the reading stops with the ring full";
}

// A source that reports a failure after a read is read no further, and the
// loop ends there as on a stop.
TEST_F(ConvertLoopTest, AFailedSourceEndsTheLoopLikeAStop) {
  PassThrough();
  MemorySource input(Ramp(2 * 30000), 2, journal);
  OpenWriter(2);
  ConvertHooks hooks = JournalHooks();
  hooks.SourceFailed = [&input] { return input.reads == 3; };
  EXPECT_TRUE(ConvertLoop(input, filter, writer, hooks));
  EXPECT_EQ(input.reads, 3);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "stop?"), 3);
  EXPECT_EQ(writer.OpenMode(), TMWaveFile::kClosed);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

// A sink that fails stops the reading and the filtering, and its error
// comes out of the loop.
TEST_F(ConvertLoopTest, AWriteErrorEndsTheLoop) {
  class FailingSink : public BlockSink {
   public:
    int Channels() const override { return 2; }
    void Write(const std::int16_t*, int) override {
      if (++writes == 2) throw EWriteError("disk full");
    }
    void Discard() override {}
    int writes = 0;
  } sink;
  PassThrough();
  MemorySource input(Ramp(2 * 1000000), 2, journal);
  EXPECT_THROW(ConvertLoop(input, filter, sink, {}), EWriteError);
  EXPECT_EQ(sink.writes, 2);
  EXPECT_LE(input.reads, 128) << "the reading stops with the ring full";
}

TEST_F(ConvertLoopTest, ReadErrorEndsTheLoopAndKeepsWhatWasWritten) {
  PassThrough();
  MemorySource input(Ramp(2 * 5000), 2, journal);
  input.failAtRead = 2;
  OpenWriter(2);
  EXPECT_THROW(ConvertLoop(input, filter, writer, {}), EReadError);
  EXPECT_EQ(writer.OpenMode(), TMWaveFile::kWriting);
  EXPECT_EQ(Written(), Ramp(2 * 2048));
}

// The consumer alongside the writer (a meter) is woken for several slots
// of 16 blocks at a time: whatever the length, it takes every block the
// writer takes, in order, the last slots too; a stop ends it with the loop.
TEST_F(ConvertLoopTest, TheConsumerAlongsideTakesEveryBlockTheWriterTakes) {
  class RecordingSink : public BlockSink {
   public:
    int Channels() const override { return 2; }
    void Write(const std::int16_t* block, int frames) override {
      samples.insert(samples.end(), block, block + 2 * std::max(frames, 0));
    }
    void Discard() override {}
    std::vector<std::int16_t> samples;
  };
  constexpr std::size_t kSlotFrames = 16 * 2048;
  PassThrough();
  for (const std::size_t frames : {std::size_t{0}, std::size_t{2048}, kSlotFrames, 3 * kSlotFrames + 5, 4 * kSlotFrames,
                                   5 * kSlotFrames, 9 * kSlotFrames + 1}) {
    SCOPED_TRACE(frames);
    const std::vector<std::int16_t> source = Ramp(2 * frames, -30000, 7);
    MemorySource input(source, 2, journal);
    OpenWriter(2);
    WriterSink written(writer);
    RecordingSink alongside;
    EXPECT_TRUE(ConvertLoop(input, filter, written, {}, &alongside));
    EXPECT_EQ(alongside.samples, source);
    EXPECT_EQ(Written(), source);
  }
  MemorySource input(Ramp(2 * 10 * kSlotFrames), 2, journal);
  OpenWriter(2);
  WriterSink written(writer);
  RecordingSink alongside;
  EXPECT_TRUE(ConvertLoop(input, filter, written, JournalHooks(true), &alongside));
  EXPECT_LE(alongside.samples.size(), 2 * kSlotFrames);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

TEST_F(ConvertLoopTest, ConvertsAWaveFileReadFromDisk) {
  PassThrough();
  const std::vector<std::int16_t> samples = Ramp(2 * 3000, 100, 13);
  TMWaveFile reader;
  reader.SetFileName(folder.Write("in.wav", Riff(Fmt(2) + Chunk("LIST", "INFOx", true) + Data(samples))));
  reader.OpenRead();
  std::vector<std::int16_t> first(8);
  reader.ReadSamples(first.data(), 7);  // the loop rewinds
  OpenWriter(2);
  ConvertLoop(reader, filter, writer, {});
  EXPECT_EQ(Written(), samples);
}

// --- Filtering a guess of the next slot alongside ------------------------------

// Half a minute of tones over noise, in one-second sections whose levels
// range from near silence to loud enough to clip, so that the filter's gains
// move and the guessed start states are sometimes wrong.
std::vector<std::int16_t> Sections(std::size_t frames, int channels) {
  static constexpr double kLevels[] = {0.1, 0.6, 1.0, 0.3, 0.9, 0.02, 0.5};
  std::vector<std::int16_t> samples;
  std::uint32_t noise = 12345;
  for (std::size_t n = 0; n < frames; ++n) {
    const double level = kLevels[n / 44100 % std::size(kLevels)];
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double t = double(n) / 44100;
      const double v = 0.5 * std::sin(6.2832 * 110 * t) + 0.3 * std::sin(6.2832 * (1760 + 40 * c) * t) +
                       0.2 * (double(noise >> 8) / double(1 << 24) - 0.5);
      samples.push_back(std::int16_t(std::lround(std::clamp(level * v * 32767, -32768.0, 32767.0))));
    }
  }
  return samples;
}

struct AheadCase {
  const char* name;
  int sourceChannels;
  int writerChannels;
  double amount;
  double level;
  bool softStart;
  // Most guesses hold where the limiter rests; where it works hard, the
  // slow gain remembers more than a guess's lead-in shows, and most are
  // redone.
  bool guessesHold;
};

// The guesses run only where two filters share an AVX2 register; elsewhere
// these tests would pass without guessing anything.
class FilterAhead : public ConvertLoopTest, public testing::WithParamInterface<AheadCase> {
 protected:
  void SetUp() override {
    if (KernelToRun(FilterKernel::WideGuessing) != FilterKernel::WideGuessing) {
      GTEST_SKIP() << "needs AVX2 for the guesses, missing here";
    }
  }

  // `hooks.Guesses`, when set, counts what the guesses came to.
  std::vector<std::int16_t> Convert(const std::vector<std::int16_t>& source, int channels, bool ahead,
                                    const ConvertHooks& hooks = {}) {
    filter.Kernel = ahead ? FilterKernel::WideGuessing : FilterKernel::Wide;
    MemorySource input(source, channels, journal);
    OpenWriter(GetParam().writerChannels);
    ConvertLoop(input, filter, writer, hooks);
    return Written();
  }
};

TEST_P(FilterAhead, GivesTheSamplesOfOneFilterRun) {
  const AheadCase& c = GetParam();
  filter.SetParameters(1, 1, c.amount, c.level);
  filter.SoftStart = c.softStart;
  const std::vector<std::int16_t> source = Sections(30 * 44100, c.sourceChannels);
  std::vector<std::int16_t> whole = source;
  EnhanceFilter reference = filter;
  reference.Kernel = FilterKernel::Portable;
  reference.Reset();
  reference.Process(whole.data(), int(source.size()) / c.sourceChannels, c.sourceChannels);
  GuessCounts guesses;
  ConvertHooks hooks;
  hooks.Guesses = &guesses;
  EXPECT_EQ(Convert(source, c.sourceChannels, true, hooks), Expected(whole, c.sourceChannels, c.writerChannels));
  EXPECT_GT(guesses.SlotsGuessed, 0u);
  if (c.guessesHold) {
    EXPECT_GT(guesses.BlocksKept, guesses.BlocksRedone);
  } else {
    EXPECT_GT(guesses.BlocksRedone, guesses.BlocksKept);
  }
}

// The window may move a slider between blocks; from that block on the
// samples follow the new setting, as without the guesses.
TEST_P(FilterAhead, FollowsASliderMovedDuringTheConversion) {
  const AheadCase& c = GetParam();
  filter.SetParameters(1, 1, c.amount, c.level);
  filter.SoftStart = c.softStart;
  const std::vector<std::int16_t> source = Sections(20 * 44100, c.sourceChannels);
  int pumps = 0;
  GuessCounts guesses;
  ConvertHooks hooks;
  hooks.PumpMessages = [&] {
    if (++pumps == 100) filter.SetParameters(0.2, 1, 1.0, 0.7);
  };
  const std::vector<std::int16_t> alone = Convert(source, c.sourceChannels, false, hooks);
  EXPECT_EQ(guesses.SlotsGuessed, 0u) << "nothing guessed without the guessing kernel";
  filter.SetParameters(1, 1, c.amount, c.level);
  pumps = 0;
  hooks.Guesses = &guesses;
  EXPECT_EQ(Convert(source, c.sourceChannels, true, hooks), alone);
  // The guess made before the move is redone from its raw samples.
  EXPECT_GT(guesses.BlocksRedone, 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, FilterAhead,
                         testing::Values(AheadCase{"Stereo", 2, 2, 0.5, 0.5, true, true},
                                         AheadCase{"StereoLoud", 2, 2, 1.0, 1.0, true, false},
                                         AheadCase{"StereoHardStart", 2, 2, 0.75, 0.9, false, false},
                                         AheadCase{"StereoToMono", 2, 1, 0.5, 0.8, true, false},
                                         AheadCase{"Mono", 1, 1, 1.0, 1.0, true, false},
                                         AheadCase{"MonoToStereo", 1, 2, 0.5, 0.5, false, true}),
                         [](const testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

}  // namespace
