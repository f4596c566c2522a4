// Loudness as measured, checked against signals whose loudness the EBU
// test cases fix, and the loudness goal reached through the whole engine.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "EngineFixture.h"
#include "LoudnessMeter.h"
#include "TruePeak.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// Stereo 1 kHz sine, the same in both channels, at `dbfs` for `seconds`.
void AppendSine(std::vector<std::int16_t>& samples, double dbfs, double seconds, double frequency = 1000) {
  const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20);
  const auto frames = static_cast<std::size_t>(seconds * 44100);
  const std::size_t start = samples.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto s =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(start + i) / 44100)));
    samples.push_back(s);
    samples.push_back(s);
  }
}

Loudness Measured(const std::vector<std::int16_t>& samples) {
  LoudnessMeter meter(2);
  for (std::size_t at = 0; at < samples.size(); at += 4096) {
    meter.Add(samples.data() + at, std::min<std::size_t>(4096, samples.size() - at) / 2);
  }
  return meter.Result();
}

struct ReferenceCase {
  const char* name;
  std::vector<std::pair<double, double>> parts;  // dBFS, seconds
};

class ReferenceSignals : public testing::TestWithParam<ReferenceCase> {};

// The cases of EBU Tech 3341 that are sine tones in stereo: each must read
// -23.0 LUFS within 0.1 LU (the gating drops the quiet parts).
TEST_P(ReferenceSignals, ReadMinus23LufsWithinATenth) {
  std::vector<std::int16_t> samples;
  for (const auto& [dbfs, seconds] : GetParam().parts) AppendSine(samples, dbfs, seconds);
  const Loudness l = Measured(samples);
  ASSERT_TRUE(l.Valid);
  EXPECT_NEAR(l.Integrated, GetParam().parts.size() == 1 && GetParam().parts[0].first == -33 ? -33 : -23, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Tech3341, ReferenceSignals,
                         testing::Values(ReferenceCase{"Case1", {{-23, 20}}}, ReferenceCase{"Case2", {{-33, 20}}},
                                         ReferenceCase{"Case3", {{-36, 10}, {-23, 60}, {-36, 10}}},
                                         ReferenceCase{"Case4",
                                                       {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}},
                                         ReferenceCase{"Case5", {{-26, 20}, {-20, 20.1}, {-26, 20}}}),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(Loudness, TheRangeOfTwoLevelsTenDecibelsApartIsTenLu) {
  std::vector<std::int16_t> samples;
  AppendSine(samples, -20, 20);
  AppendSine(samples, -30, 20);
  const Loudness l = Measured(samples);
  EXPECT_NEAR(l.Range, 10, 1);
}

// A quarter of the sample rate sampled 45 degrees off its crests: every
// sample lies 3 dB under the wave's peak, which the true peak finds.
TEST(Loudness, TheTruePeakFindsTheCrestsBetweenTheSamples) {
  std::vector<std::int16_t> samples;
  const double amplitude = 16384;
  for (int i = 0; i < 44100 * 2; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(amplitude * std::sin(M_PI / 2 * i + M_PI / 4)));
    samples.push_back(s);
    samples.push_back(s);
  }
  const Loudness l = Measured(samples);
  EXPECT_NEAR(l.TruePeak, 20 * std::log10(amplitude / 32768), 0.3);
}

TEST(Loudness, SilenceHasNoLoudness) {
  const Loudness l = Measured(std::vector<std::int16_t>(2 * 44100 * 3, 0));
  EXPECT_FALSE(l.Valid);
}

// ---- Against libebur128, the reference implementation ----

// Frames of `channels` channels: a tone and noise whose level changes every
// `segment` seconds through loud, quiet and (in places) silent parts, so that
// both gates and the range have work to do.
std::vector<std::int16_t> Programme(int channels, double seconds, double segment, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double levels[] = {-8, -20, -40, -90, -14, -30, -3, -55};
  std::vector<std::int16_t> samples;
  const auto frames = static_cast<std::size_t>(seconds * 44100);
  for (std::size_t i = 0; i < frames; ++i) {
    const double level = levels[static_cast<std::size_t>(double(i) / 44100 / segment) % std::size(levels)];
    const double gain = level < -80 ? 0 : 32767 * std::pow(10.0, level / 20);
    for (int c = 0; c < channels; ++c) {
      const double tone = std::sin(2 * M_PI * (c ? 3150.0 : 97.0) * double(i) / 44100);
      const double value = gain * (0.6 * tone + 0.4 * unit(random));
      samples.push_back(static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L)));
    }
  }
  return samples;
}

Loudness Reference(const std::vector<std::int16_t>& samples, int channels) {
  ebur128_state* state =
      ebur128_init(unsigned(channels), 44100, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_short(state, samples.data(), samples.size() / std::size_t(channels));
  Loudness result;
  double value = 0;
  if (ebur128_loudness_global(state, &value) == EBUR128_SUCCESS && std::isfinite(value)) {
    result.Valid = true;
    result.Integrated = value;
    ebur128_loudness_range(state, &result.Range);
  }
  double peak = 0;
  for (int c = 0; c < channels; ++c) {
    double channelPeak = 0;
    ebur128_true_peak(state, unsigned(c), &channelPeak);
    peak = std::max(peak, channelPeak);
  }
  result.TruePeak = peak > 0 ? 20 * std::log10(peak) : Loudness{}.TruePeak;
  ebur128_destroy(&state);
  return result;
}

struct ProgrammeCase {
  const char* name;
  int channels;
  double seconds;
  double segment;
  std::size_t chunk;  // frames handed over at a time
};

class AgainstReference : public testing::TestWithParam<ProgrammeCase> {};

TEST_P(AgainstReference, AgreesToAMillionthOfALuAndATenThousandthOfADecibel) {
  const ProgrammeCase& c = GetParam();
  const std::vector<std::int16_t> samples = Programme(c.channels, c.seconds, c.segment, 7);
  LoudnessMeter meter(c.channels);
  const std::size_t frames = samples.size() / std::size_t(c.channels);
  for (std::size_t at = 0; at < frames; at += c.chunk) {
    meter.Add(samples.data() + at * std::size_t(c.channels), std::min(c.chunk, frames - at));
  }
  const Loudness ours = meter.Result();
  const Loudness reference = Reference(samples, c.channels);
  ASSERT_EQ(ours.Valid, reference.Valid);
  if (ours.Valid) {
    EXPECT_NEAR(ours.Integrated, reference.Integrated, 1e-6);
    EXPECT_NEAR(ours.Range, reference.Range, 1e-6);
  }
  EXPECT_NEAR(ours.TruePeak, reference.TruePeak, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Programmes, AgainstReference,
                         testing::Values(ProgrammeCase{"StereoInBlocks", 2, 40, 2.5, 2048},
                                         ProgrammeCase{"MonoInBlocks", 1, 40, 2.5, 8192},
                                         // Frame by frame and in odd sizes: the 100 ms steps fall
                                         // inside what is handed over.
                                         ProgrammeCase{"StereoOneFrameAtATime", 2, 9, 1.3, 1},
                                         ProgrammeCase{"StereoOddChunks", 2, 30, 4.1, 4409},
                                         ProgrammeCase{"LongerThanAMeterPart", 2, 12, 3, 20000},
                                         // Shorter than one gating block, and just over one.
                                         ProgrammeCase{"TooShortToGate", 2, 0.35, 1, 2048},
                                         ProgrammeCase{"JustOverOneBlock", 2, 0.45, 1, 2048},
                                         // Minutes of digital silence after sound: the filter's
                                         // state decays towards zero on the way.
                                         ProgrammeCase{"LongSilences", 2, 60, 20, 2048}),
                         [](const testing::TestParamInfo<ProgrammeCase>& info) { return info.param.name; });

// The vector kernel of the true peak against the plain one, on every size
// around its groups: the same figure, to the last bits, when it may skip
// nothing; and when it may skip what stays under a floor, never a different
// result above the floor. The samples are loud in places and quiet in others.
TEST(TruePeak, TheKernelSkipsOnlyWhatCannotCount) {
  constexpr std::size_t kHistory = TruePeakMeter::kTaps - 1;
  constexpr std::size_t kGroup = TruePeakMeter::kGroup;
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<float> samples(kHistory + 200);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int scale = (i / 23) % 3 == 0 ? 1 : 40;  // loud stretches among quiet ones
    samples[i] = float(value(random) / scale) / 32768;
  }
  const float* x = samples.data() + kHistory;
  for (std::size_t count = 0; count <= 200; ++count) {
    SCOPED_TRACE(count);
    std::vector<std::int32_t> groups(1 + count / kGroup);
    for (std::size_t i = 0; i < kHistory; ++i)
      groups[0] = std::max(groups[0], std::int32_t(std::abs(x[i - kHistory]) * 32768));
    for (std::size_t i = 0; i < count / kGroup * kGroup; ++i) {
      groups[1 + i / kGroup] = std::max(groups[1 + i / kGroup], std::int32_t(std::abs(x[i]) * 32768));
    }
    const float full = BetweenSamplePeak(x, count, groups.data(), 0);
    EXPECT_NEAR(full, BetweenSamplePeakPortable(x, count), 1e-6f);
    for (const float floor : {0.05f, 0.2f, 0.5f, 0.8f}) {
      EXPECT_EQ(std::max(floor, BetweenSamplePeak(x, count, groups.data(), floor)), std::max(floor, full)) << floor;
    }
  }
}

// The meter reads only the groups that may raise its peak, and parts into
// floats only the frames those groups read. However the frames are handed
// over, it must find the peak that computing everything finds: here after a
// loud lone sample, frames whose samples all stay under it but whose wave
// between them rises above it (a quarter of the rate, sampled 45 degrees
// off its crests), among louder and quieter noise and silence, in both
// layouts.
// Every channel through the plain form, which computes everything.
float PlainTruePeak(const std::vector<std::int16_t>& samples, int channels) {
  constexpr std::size_t kHistory = TruePeakMeter::kTaps - 1;
  const std::size_t frames = samples.size() / std::size_t(channels);
  float peak = 0;
  for (int c = 0; c < channels; ++c) {
    std::vector<float> x(kHistory);
    for (std::size_t i = 0; i < frames; ++i) {
      const float value = float(samples[i * std::size_t(channels) + std::size_t(c)]) / 32768;
      x.push_back(value);
      peak = std::max(peak, std::abs(value));
    }
    peak = std::max(peak, BetweenSamplePeakPortable(x.data() + kHistory, frames));
  }
  return peak;
}

TEST(TruePeak, TheMeterFindsWhatComputingEverythingFinds) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> noise(-32768, 32767);
  for (const int channels : {1, 2}) {
    std::vector<std::int16_t> samples;
    const auto frame = [&](int value) { samples.insert(samples.end(), std::size_t(channels), std::int16_t(value)); };
    // Each round's crests rise above everything before them, the noise
    // (a third of full scale at most) stays under them.
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 300 + 37 * round; ++i) frame(0);
      const int crest = 12000 + 1500 * round;
      frame(crest + 4000);
      for (int i = 0; i < 200 + 5 * round; ++i) frame(noise(random) / 40);
      // Crests of sqrt(2) times the samples between them.
      for (int i = 0; i < 40; ++i) frame((i / 2) % 2 ? -crest : crest);
      for (int i = 0; i < 5000; ++i) frame(noise(random) / ((i / 700) % 2 ? 3 : 50));
    }
    const std::size_t frames = samples.size() / std::size_t(channels);
    const float expected = PlainTruePeak(samples, channels);
    ASSERT_GT(expected, 19000.0f / 32768);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{11}, std::size_t{16}, std::size_t{27},
                                    std::size_t{2048}, std::size_t{4096 + 5}, frames}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, chunks of " << chunk);
      TruePeakMeter meter(channels);
      for (std::size_t at = 0; at < frames; at += chunk) {
        meter.Add(samples.data() + at * std::size_t(channels), std::min(chunk, frames - at));
      }
      EXPECT_NEAR(meter.Peak(), expected, 1e-6);
    }
  }
}

// The meter keeps its samples from one part to the next in the same rows
// and makes floats only of the groups it reads and of the group before
// each, which a read group looks back into: were that one left out, a loud
// group after a quiet one would be read against a louder part's samples
// still in the rows. Short parts of loud, quiet and silent groups at random
// catch it.
TEST(TruePeak, ALoudGroupAfterAQuietOneReadsItsOwnPartsSamplesBeforeIt) {
  constexpr std::size_t kGroup = TruePeakMeter::kGroup;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> full(-32768, 32767);
  std::uniform_int_distribution<int> kind(0, 2);
  for (int trial = 0; trial < 400; ++trial) {
    const int channels = 1 + trial % 2;
    const std::size_t part = kGroup * std::size_t(2 + trial % 3);
    std::vector<std::int16_t> samples;
    for (std::size_t group = 0; group < 8 * part / kGroup; ++group) {
      const int loudness = kind(random);
      for (std::size_t i = 0; i < kGroup * std::size_t(channels); ++i) {
        samples.push_back(std::int16_t(loudness == 0 ? 0 : full(random) / (loudness == 1 ? 64 : 1)));
      }
    }
    TruePeakMeter meter(channels);
    const std::size_t frames = samples.size() / std::size_t(channels);
    for (std::size_t at = 0; at < frames; at += part) {
      meter.Add(samples.data() + at * std::size_t(channels), std::min(part, frames - at));
    }
    ASSERT_NEAR(meter.Peak(), PlainTruePeak(samples, channels), 1e-6) << "trial " << trial;
  }
}

// ---- Through the engine ----

class LoudnessGoalTest : public EngineFixture {
 protected:
  LoudnessGoalTest() { control.Filter.SoftStart = true; }

  std::vector<std::int16_t> ReadOutput(const std::string& path) {
    const std::string bytes = ReadAll(path).substr(44);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
};

TEST_F(LoudnessGoalTest, AConversionMeasuresExactlyTheFileItWrites) {
  std::vector<std::int16_t> music;
  AppendSine(music, -10, 4, 220);
  AppendSine(music, -25, 4, 2500);
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, music))).Status, Engine::Opened::Ready);
  Loudness loudness;
  ASSERT_TRUE(engine.Convert(folder.Path("out.wav"), 2, control.Filter, {}, &loudness).IsDone());
  const Loudness again = Measured(ReadOutput(folder.Path("out.wav")));
  EXPECT_EQ(loudness.Integrated, again.Integrated);
  EXPECT_EQ(loudness.TruePeak, again.TruePeak);
}

enum class Held { No, ByCeiling, ByGain };

struct GoalCase {
  const char* name;
  double sourceDbfs;
  double goal;
  double ceiling;
  Held held;
  bool limited = false;  // the limiter after the filter is needed
  // Drum-like hits on top, 10 ms of 3 kHz four times a second, this loud
  // (dBFS): they hold the loudness of the tones short of a goal under the
  // ceiling, as the crests of real music do.
  double hitsDbfs = -200;
};

void AddHits(std::vector<std::int16_t>& samples, double dbfs) {
  const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20);
  for (std::size_t start = 5000; start + 441 < samples.size() / 2; start += 11025) {
    for (std::size_t i = 0; i < 441; ++i) {
      const double hit = amplitude * std::sin(2 * M_PI * 3000 * double(i) / 44100);
      for (std::size_t c = 0; c < 2; ++c) {
        std::int16_t& sample = samples[2 * (start + i) + c];
        sample = static_cast<std::int16_t>(std::clamp(std::lround(sample + hit), -32768L, 32767L));
      }
    }
  }
}

class LoudnessGoals : public LoudnessGoalTest, public testing::WithParamInterface<GoalCase> {};

// A quiet source needs more than unity gain to reach the goal; where the
// ceiling holds a loud one or one with loud hits short of it, the limiter
// makes up the rest; a steady loud tone stays held under the goal by the
// ceiling, for limiting cannot make it louder, and a very quiet one by the
// largest gain. The report is the file's (to the last bits, which follow
// how the frames were handed to the meter).
TEST_P(LoudnessGoals, AreReachedWithinATenthOrAsTheCeilingAllows) {
  const GoalCase& c = GetParam();
  std::vector<std::int16_t> music;
  AppendSine(music, c.sourceDbfs, 4, 220);
  AppendSine(music, c.sourceDbfs - 6, 4, 1800);
  AddHits(music, c.hitsDbfs);
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, music))).Status, Engine::Opened::Ready);
  Engine::GoalReached reached;
  const TaskResult result = engine.ConvertToLoudness(folder.Path("out.wav"), 2, control.Filter, control.Parameters(),
                                                     {c.goal, c.ceiling}, {}, reached);
  ASSERT_TRUE(result.IsDone()) << result.Reason().OneLine();
  EXPECT_EQ(reached.CeilingHolds, c.held == Held::ByCeiling);
  EXPECT_EQ(reached.GainHolds, c.held == Held::ByGain);
  EXPECT_EQ(reached.Limited, c.limited);
  EXPECT_EQ(reached.LargestReductionDb > 0, c.limited);
  EXPECT_EQ(reached.LimitedShare > 0, c.limited);
  EXPECT_LE(reached.Measured.TruePeak, c.ceiling);
  switch (c.held) {
    case Held::No:
      EXPECT_NEAR(reached.Measured.Integrated, c.goal, 0.1);
      break;
    case Held::ByCeiling:
      EXPECT_LT(reached.Measured.Integrated, c.goal - 0.1);
      EXPECT_GT(reached.Measured.TruePeak, c.ceiling - 0.1) << "as near to the ceiling as it allows";
      break;
    case Held::ByGain:
      EXPECT_LT(reached.Measured.Integrated, c.goal - 0.1);
      EXPECT_NEAR(reached.Level, std::pow(10.0, 30 / 20.0), 0.01);
      break;
  }
  const Loudness written = Measured(ReadOutput(folder.Path("out.wav")));
  EXPECT_NEAR(written.Integrated, reached.Measured.Integrated, 1e-9) << "the report is the file's";
  EXPECT_EQ(written.TruePeak, reached.Measured.TruePeak) << "the report is the file's";
  EXPECT_LE(reached.Passes, 14);
}

INSTANTIATE_TEST_SUITE_P(Sources, LoudnessGoals,
                         testing::Values(GoalCase{"QuietSourceRaisedBeyondUnity", -32, -16, -1, Held::No},
                                         GoalCase{"LoudSourceLowered", -3, -23, -1, Held::No},
                                         GoalCase{"LimiterReachesWhatTheCeilingHeldShort", -3, -6, -6, Held::No, true},
                                         GoalCase{"LimiterTamesHitsThatHeldItShort", -20, -12, -1, Held::No, true, -6},
                                         GoalCase{"CeilingHoldsASteadyToneBelowTheGoal", -3, -3, -6, Held::ByCeiling,
                                                  true},
                                         GoalCase{"LargestGainHoldsItBelowTheGoal", -60, -16, -1, Held::ByGain}),
                         [](const testing::TestParamInfo<GoalCase>& info) { return info.param.name; });

// The trial passes write nothing, so only the conversion's own clipping is
// reported: as many blocks as a plain conversion at the level found clips.
TEST_F(LoudnessGoalTest, OnlyTheWrittenPassReportsClipping) {
  std::vector<std::int16_t> music;
  AppendSine(music, -0.5, 4, 110);
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, music))).Status, Engine::Opened::Ready);
  level.SetPosition(0);  // the search starts at full level, where the filter clips
  int reported = 0;
  ConvertHooks hooks;
  hooks.ReportOverflow = [&] { ++reported; };
  Engine::GoalReached reached;
  ASSERT_TRUE(engine
                  .ConvertToLoudness(folder.Path("goal.wav"), 2, control.Filter, control.Parameters(), {-30, -1}, hooks,
                                     reached)
                  .IsDone());
  ASSERT_GT(reached.Passes, 1);
  const FilterParameters p = control.Parameters();
  int atFullLevel = 0;
  hooks.ReportOverflow = [&] { ++atFullLevel; };
  control.Filter.SetParameters(p.BassShare, p.TrebleShare, p.Amount, 1.0);
  Loudness unused;
  ASSERT_TRUE(engine.Measure(2, control.Filter, hooks, unused).IsDone());
  EXPECT_GT(atFullLevel, 0) << "the first trial clips";
  int atTheLevelFound = 0;
  hooks.ReportOverflow = [&] { ++atTheLevelFound; };
  control.Filter.SetParameters(p.BassShare, p.TrebleShare, p.Amount, reached.Level);
  ASSERT_TRUE(engine.Convert(folder.Path("plain.wav"), 2, control.Filter, hooks).IsDone());
  EXPECT_EQ(reported, atTheLevelFound);
}

TEST_F(LoudnessGoalTest, SilenceHasNoLoudnessToReach) {
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, std::vector<std::int16_t>(2 * 44100, 0)))).Status,
            Engine::Opened::Ready);
  Engine::GoalReached reached;
  const TaskResult result =
      engine.ConvertToLoudness(folder.Path("out.wav"), 2, control.Filter, control.Parameters(), {}, {}, reached);
  ASSERT_TRUE(result.IsFailed());
  EXPECT_NE(result.Reason().Step.find("no loudness"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

}  // namespace
