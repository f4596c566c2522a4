/*
 * Checks the property side of TMWaveS without playing anything: the starting values, how setters
 * normalise what they are given, and the device format worked out from the properties. Most tests
 * pass a null device, since setting properties on an idle component and building the format need
 * none. The last test gives the base class a scripted device to show that Start creates blocks but
 * opens nothing, and that SetEnabled only stores its flag there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ScriptedWaveDevice.h"
#include "TMWaveS.h"

namespace {

TEST(TMWaveSTest, ConstructorValues) {
  TMWaveS s(nullptr);
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.Channnels(), mwStereo);
  EXPECT_EQ(s.SamplesPerSec(), 11025u);
  EXPECT_EQ(s.BitsPerSample(), 16);
  EXPECT_EQ(s.BufSize1(), 2048);
  EXPECT_EQ(s.Blocks1(), 4);
  // The largest 32-bit value, held until SetDeviceID is called.
  EXPECT_EQ(s.DeviceID(), 4294967295u);
  EXPECT_EQ(s.OpenResult(), -1);
  EXPECT_EQ(s.QueuedCount(), 0);
  EXPECT_FALSE(s.Running());
}

// Set and Get pass values as 32 bits whatever the property's own width, so one test body serves
// all properties.
struct NormaliseCase {
  std::string Name;
  std::function<void(TMWaveS&, std::uint32_t)> Set;
  std::function<std::uint32_t(const TMWaveS&)> Get;
  std::uint32_t Given;
  std::uint32_t Expected;
  friend void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.Name; }
};

class TMWaveSNormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(TMWaveSNormaliseTest, SetterStoresTheNormalisedValue) {
  TMWaveS s(nullptr);
  GetParam().Set(s, GetParam().Given);
  EXPECT_EQ(GetParam().Get(s), GetParam().Expected);
}

// The given value is part of the name, which keeps the test names unique within the suite.
NormaliseCase Rate(std::uint32_t given, std::uint32_t expected) {
  return {"SamplesPerSec_" + std::to_string(given), [](TMWaveS& s, std::uint32_t v) { s.SetSamplesPerSec(v); },
          [](const TMWaveS& s) { return s.SamplesPerSec(); }, given, expected};
}
// The value is narrowed to 16 bits before the setter sees it, so given values must stay below
// 65536 to test what their name says.
NormaliseCase Bits(std::uint32_t given, std::uint32_t expected) {
  return {"BitsPerSample_" + std::to_string(given),
          [](TMWaveS& s, std::uint32_t v) { s.SetBitsPerSample(static_cast<std::uint16_t>(v)); },
          [](const TMWaveS& s) { return std::uint32_t{s.BitsPerSample()}; }, given, expected};
}
NormaliseCase Blocks(std::uint32_t given, std::uint32_t expected) {
  return {"Blocks1_" + std::to_string(given),
          [](TMWaveS& s, std::uint32_t v) { s.SetBlocks1(static_cast<std::uint16_t>(v)); },
          [](const TMWaveS& s) { return std::uint32_t{s.Blocks1()}; }, given, expected};
}
// Takes no expected value because the frame count is stored as given, from 0 up to 65535, the most
// its type can hold.
NormaliseCase Frames(std::uint32_t given) {
  return {"BufSize1_" + std::to_string(given),
          [](TMWaveS& s, std::uint32_t v) { s.SetBufSize1(static_cast<std::uint16_t>(v)); },
          [](const TMWaveS& s) { return std::uint32_t{s.BufSize1()}; }, given, given};
}

// The pairs sit on either side of each limit. Rates from 44000 become 44100, those from 22000 to
// 43999 become 22050 and lower ones 11025. Bits become 16 from 16 upwards and 8 below that, and
// block counts are held between 2 and 32.
INSTANTIATE_TEST_SUITE_P(
    Properties, TMWaveSNormaliseTest,
    ::testing::Values(Rate(48000, 44100), Rate(44100, 44100), Rate(44000, 44100), Rate(43999, 22050),
                      Rate(32000, 22050), Rate(22050, 22050), Rate(22000, 22050), Rate(21999, 11025), Rate(8000, 11025),
                      Rate(0, 11025), Rate(4294967295u, 44100), Bits(0, 8), Bits(8, 8), Bits(12, 8), Bits(15, 8),
                      Bits(16, 16), Bits(24, 16), Bits(32, 16), Blocks(0, 2), Blocks(1, 2), Blocks(2, 2), Blocks(8, 8),
                      Blocks(32, 32), Blocks(33, 32), Blocks(100, 32), Frames(0), Frames(4410), Frames(65535),
                      NormaliseCase{"DeviceID_7", [](TMWaveS& s, std::uint32_t v) { s.SetDeviceID(v); },
                                    [](const TMWaveS& s) { return s.DeviceID(); }, 7, 7},
                      NormaliseCase{"Channnels_mono",
                                    [](TMWaveS& s, std::uint32_t v) { s.SetChannnels(static_cast<MWnChannels>(v)); },
                                    [](const TMWaveS& s) { return std::uint32_t{s.Channnels()}; }, mwMono, mwMono}),
    [](const ::testing::TestParamInfo<NormaliseCase>& info) { return info.param.Name; });

// Rate and Bits must be values the setters leave alone, because the test compares the built format
// with them directly.
struct FormatCase {
  MWnChannels Channels;
  std::uint32_t Rate;
  std::uint16_t Bits;
  std::uint16_t Frames;
  std::uint32_t BlockBytes;
  std::uint16_t DeviceChannels;
  std::uint16_t BlockAlign;
  std::uint32_t BytesPerSecond;
  friend void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.Channels + 1 << " channels, " << c.Rate << " Hz, " << c.Bits << " bits, " << c.Frames << " frames";
  }
};

class TMWaveSFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TMWaveSFormatTest, BuildFormatDescribesThePropertiesAsPcm) {
  const FormatCase& c = GetParam();
  TMWaveS s(nullptr);
  s.SetChannnels(c.Channels);
  s.SetSamplesPerSec(c.Rate);
  s.SetBitsPerSample(c.Bits);
  s.SetBufSize1(c.Frames);
  // Called after the setters, since the format is derived from the properties as they stand at
  // this moment.
  s.BuildFormat();
  const WaveFormat& f = s.DeviceFormat();
  // For stereo at 44100 Hz with 16 bits and 4410 frames, a frame takes 2 * 2 = 4 bytes. The block
  // is then 4410 * 4 = 17640 bytes and a second 44100 * 4 = 176400.
  EXPECT_EQ(s.BlockBytes(), c.BlockBytes);
  EXPECT_EQ(f.FormatTag, 1);
  EXPECT_EQ(f.Channels, c.DeviceChannels);
  EXPECT_EQ(f.SamplesPerSec, c.Rate);
  EXPECT_EQ(f.BlockAlign, c.BlockAlign);
  EXPECT_EQ(f.AvgBytesPerSec, c.BytesPerSecond);
  EXPECT_EQ(f.BitsPerSample, c.Bits);
  EXPECT_EQ(f.ExtraSize, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, TMWaveSFormatTest,
                         ::testing::Values(FormatCase{mwStereo, 44100, 16, 4410, 17640, 2, 4, 176400},
                                           FormatCase{mwMono, 44100, 16, 4096, 8192, 1, 2, 88200},
                                           FormatCase{mwStereo, 22050, 8, 2205, 4410, 2, 2, 44100},
                                           FormatCase{mwMono, 11025, 8, 1000, 1000, 1, 1, 11025}));

TEST(TMWaveSTest, BaseComponentOpensNoDeviceAndStaysIdle) {
  auto device = std::make_unique<ScriptedWaveDevice>();
  ScriptedWaveDevice* scripted = device.get();
  TMWaveS s(std::move(device));
  s.Start();
  EXPECT_FALSE(s.Enabled());
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(s.OpenResult(), -1);
  EXPECT_EQ(scripted->OpenCalls(), 0);
  EXPECT_NE(s.Blocks(3), nullptr);  // created before the open was tried
  // Stop has to free the blocks even though no device was ever opened.
  s.Stop();
  EXPECT_EQ(s.Blocks(0), nullptr);
  s.SetEnabled(true);  // only stored
  EXPECT_TRUE(s.Enabled());
  EXPECT_EQ(s.Blocks(0), nullptr);
}

}  // namespace
