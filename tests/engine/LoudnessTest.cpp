// Loudness as measured, checked against signals whose loudness the EBU
// test cases fix, and the loudness goal reached through the whole engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "EngineFixture.h"
#include "LoudnessMeter.h"
#include "LoudnessTap.h"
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

// The meters on their own threads get every block in order, through many
// turns of the ring, and the peak of each channel apart is the peak one
// meter of both channels finds, whichever channel holds it.
TEST(Loudness, TheTapMeasuresExactlyWhatTheMeterMeasuresDirectly) {
  for (const bool louderLeft : {true, false}) {
    SCOPED_TRACE(louderLeft ? "left louder" : "right louder");
    std::vector<std::int16_t> samples;
    AppendSine(samples, -12, 3, 440);
    AppendSine(samples, -30, 2, 3000);
    for (std::size_t i = louderLeft ? 1 : 0; i < samples.size(); i += 2) samples[i] = std::int16_t(samples[i] / 3);
    LoudnessTap tap(2);
    for (std::size_t at = 0; at < samples.size(); at += 1000) {
      tap.Add(samples.data() + at, int(std::min<std::size_t>(1000, samples.size() - at) / 2));
    }
    const Loudness threaded = tap.Finish();
    LoudnessMeter direct(2);
    for (std::size_t at = 0; at < samples.size(); at += 1000) {
      direct.Add(samples.data() + at, std::min<std::size_t>(1000, samples.size() - at) / 2);
    }
    const Loudness expected = direct.Result();
    EXPECT_EQ(threaded.Integrated, expected.Integrated);
    EXPECT_EQ(threaded.Range, expected.Range);
    EXPECT_EQ(threaded.TruePeak, expected.TruePeak);
  }
}

// A tap that is given nothing, or is left at once, ends cleanly.
TEST(Loudness, AnEmptyTapEnds) {
  LoudnessTap unused(2);
  EXPECT_FALSE(LoudnessTap(1).Finish().Valid);
}

// ---- Through the engine ----

class LoudnessGoalTest : public EngineFixture {
 protected:
  LoudnessGoalTest() { SoftStart = true; }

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
};

class LoudnessGoals : public LoudnessGoalTest, public testing::WithParamInterface<GoalCase> {};

// A quiet source needs more than unity gain to reach the goal; a loud one
// with a low ceiling is held under the goal by the ceiling, a very quiet one
// by the largest gain.
TEST_P(LoudnessGoals, AreReachedWithinATenthOrAsTheCeilingAllows) {
  const GoalCase& c = GetParam();
  std::vector<std::int16_t> music;
  AppendSine(music, c.sourceDbfs, 4, 220);
  AppendSine(music, c.sourceDbfs - 6, 4, 1800);
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, music))).Status, Engine::Opened::Ready);
  Engine::GoalReached reached;
  const TaskResult result =
      engine.ConvertToLoudness(folder.Path("out.wav"), 2, control, {c.goal, c.ceiling}, {}, reached);
  ASSERT_TRUE(result.IsDone()) << result.Reason().OneLine();
  EXPECT_EQ(reached.CeilingHolds, c.held == Held::ByCeiling);
  EXPECT_EQ(reached.GainHolds, c.held == Held::ByGain);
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
  EXPECT_EQ(written.Integrated, reached.Measured.Integrated) << "the report is the file's";
  EXPECT_EQ(written.TruePeak, reached.Measured.TruePeak) << "the report is the file's";
  EXPECT_LE(reached.Passes, 8);
}

INSTANTIATE_TEST_SUITE_P(Sources, LoudnessGoals,
                         testing::Values(GoalCase{"QuietSourceRaisedBeyondUnity", -32, -16, -1, Held::No},
                                         GoalCase{"LoudSourceLowered", -3, -23, -1, Held::No},
                                         GoalCase{"CeilingHoldsItBelowTheGoal", -3, -6, -6, Held::ByCeiling},
                                         GoalCase{"LargestGainHoldsItBelowTheGoal", -60, -16, -1, Held::ByGain}),
                         [](const testing::TestParamInfo<GoalCase>& info) { return info.param.name; });

TEST_F(LoudnessGoalTest, SilenceHasNoLoudnessToReach) {
  ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, std::vector<std::int16_t>(2 * 44100, 0)))).Status,
            Engine::Opened::Ready);
  Engine::GoalReached reached;
  const TaskResult result = engine.ConvertToLoudness(folder.Path("out.wav"), 2, control, {}, {}, reached);
  ASSERT_TRUE(result.IsFailed());
  EXPECT_NE(result.Reason().Step.find("no loudness"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

}  // namespace
