// The same damaged headers through both readers: each gives its own
// message, in its own order of checks. The WAV reader checks the format
// right after the fmt chunk and refuses what it cannot read as blocks; the
// converting input walks to "data" first, refuses an unsupported format
// with an empty step, limits the rate and byte rate, and leaves the rest to
// libsndfile.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FileErrors.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// What follows the file's name in the read error, or this when the file opens.
constexpr const char* kOpens = "(opens)";

struct DamagedHeader {
  const char* name;
  std::string bytes;
  const char* waveFileText;
  const char* convertingInputText;
};

class BothReaders : public testing::TestWithParam<DamagedHeader> {
 protected:
  TempFolder folder;
};

// The read error `open` raises, or the name and kOpens.
std::string MessageOf(const std::string& path, const std::function<void()>& open) {
  try {
    open();
  } catch (const EReadError& e) {
    return e.what();
  }
  return path + kOpens;
}

TEST_P(BothReaders, GiveTheirOwnMessageForADamagedHeader) {
  const std::string path = folder.Write("in.wav", GetParam().bytes);
  TMWaveFile wave;
  wave.SetFileName(path);
  EXPECT_EQ(MessageOf(path, [&] { wave.OpenRead(); }), path + GetParam().waveFileText);
  TMacmMP3In input;
  input.SetFileName(path);
  EXPECT_EQ(MessageOf(path, [&] { input.SourceFormatTag(); }), path + GetParam().convertingInputText);
}

const std::string kWave = "RIFF" + Le32(100) + "WAVE";

// A 16-bit stereo fmt chunk of a coding neither reader decodes, declaring
// `byteRate` bytes per second.
std::string CodedFmt(std::uint32_t byteRate) {
  return Chunk("fmt ", Le16(0x1234) + Le16(2) + Le32(44100) + Le32(byteRate) + Le16(4) + Le16(16));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BothReaders,
    testing::Values(
        DamagedHeader{"EmptyFile", "", " ReadWaveHdr:\"RIFF\" not found", " ReadWaveHdr:\"RIFF\" not found"},
        DamagedHeader{"NotRiff", "RIFX" + Wav(2, Ramp(4)).substr(4), " ReadWaveHdr:\"RIFF\" not found",
                      " ReadWaveHdr:\"RIFF\" not found"},
        DamagedHeader{"NotWave", "RIFF" + Le32(100) + "AVI " + Fmt(2) + Data(Ramp(4)),
                      " ReadWaveHdr:\"WAVE\" not found", " ReadWaveHdr:\"WAVE\" not found"},
        DamagedHeader{"NothingAfterWave", kWave, " ReadWaveHdr:\"WAVE\" not found", " ReadWaveHdr:\"WAVE\" not found"},
        DamagedHeader{"DataBeforeFmt", Riff(Data(Ramp(4)) + Fmt(2)), " ReadWaveHdr:\"fmt \" not found",
                      " ReadWaveHdr:\"fmt \" not found"},
        DamagedHeader{"ChunkBeforeFmtEndsPastTheFile", kWave + "JUNK" + Le32(1000) + Fmt(2) + Data(Ramp(4)),
                      " ReadWaveHdr:\"fmt \" not found", " ReadWaveHdr:\"fmt \" not found"},
        DamagedHeader{"FmtTooSmall", kWave + Chunk("fmt ", std::string(14, '\0')) + Data(Ramp(4)),
                      " ReadWaveHdr:\"fmt \" not found", " ReadWaveHdr:\"fmt \" not found"},
        DamagedHeader{"FmtCutShort", kWave + Fmt(2).substr(0, 18), " ReadWaveHdr:\"fmt \" not found",
                      " ReadWaveHdr:\"fmt \" not found"},
        DamagedHeader{"ThreeChannels", Riff(Fmt(3) + Data(Ramp(9))), " ReadWaveHdr:Format un support", " "},
        // The order of the checks shows: the WAV reader refuses the format
        // before it looks for "data", the converting input after.
        DamagedHeader{"ThreeChannelsWithoutData", Riff(Fmt(3)), " ReadWaveHdr:Format un support",
                      " ReadWaveHdr:\"data\" errors"},
        DamagedHeader{
            "WrongBlockAlign",
            Riff(Chunk("fmt ", Le16(1) + Le16(2) + Le32(44100) + Le32(176400) + Le16(2) + Le16(16)) + Data(Ramp(8))),
            " ReadWaveHdr:Format un support", kOpens},
        DamagedHeader{"WrongByteRateWithoutData",
                      Riff(Chunk("fmt ", Le16(1) + Le16(2) + Le32(44100) + Le32(176401) + Le16(4) + Le16(16))),
                      " ReadWaveHdr:Format un support", " ReadWaveHdr:\"data\" errors"},
        DamagedHeader{"HugeRate", HugeRateWav(), kOpens, " sample rate 1000000000 Hz not supported (1 to 768000 Hz)"},
        DamagedHeader{"ByteRateBeyondTheLimit", Riff(CodedFmt(5000000) + Data(Ramp(8))),
                      " ReadWaveHdr:Format un support", " 5000000 bytes per second not supported (at most 3072000)"},
        DamagedHeader{"NoDataChunk", Riff(Fmt(2) + Chunk("LIST", "INFO")), " ReadWaveHdr:\"data\" errors",
                      " ReadWaveHdr:\"data\" errors"},
        DamagedHeader{"DataHeaderCutShort", Riff(Fmt(2) + "dat"), " ReadWaveHdr:\"data\" errors",
                      " ReadWaveHdr:\"data\" errors"},
        DamagedHeader{"ChunkLongerThanTheFile", Riff(Fmt(2) + "LIST" + Le32(0xfffffff0) + Data(Ramp(4))),
                      " ReadWaveHdr:\"data\" errors", " ReadWaveHdr:\"data\" errors"}),
    [](const testing::TestParamInfo<DamagedHeader>& info) { return info.param.name; });

}  // namespace
