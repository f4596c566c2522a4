/*
 * Runs the command-line tool's commands inside the test process through RunCli() and checks the
 * exit status, both output texts and the files left behind. Each test gets a temporary folder with
 * a two-second stereo in.wav. Conversions are judged against ConvertLikeTheWindow(), against
 * hashes of earlier output or against the input itself. Some tests pass RunCli() a callback, which
 * runs once the source is open and before its samples are read, to change or delete the file at
 * that moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "CliCommands.h"
#include "DamagedFixtures.h"
#include "DirectConversion.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// Two seconds of loud tones with sharp steps, so that every control and the
// level scan have something to change.
std::vector<std::int16_t> Music(std::size_t frames, int channels) {
  std::vector<std::int16_t> samples(frames * std::size_t(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    // Time counts at 44100 Hz whatever rate the caller later puts into the header, so the sample
    // values depend on the arguments alone.
    const double t = double(i) / 44100;
    // A square wave that changes sign every 3000 frames, which supplies the sharp steps.
    const double step = (i / 3000) % 2 ? 6000 : -6000;
    for (int c = 0; c < channels; ++c) {
      // The parts add up to at most 14000 + 5000 + 6000 = 25000, so the value fits 16 bits without
      // clipping. The low tone is 110 Hz in the first channel and 160 Hz in the second, so swapped
      // or merged channels would show.
      const double v = 14000 * std::sin(6.2831853 * (110 + 50 * c) * t) + 5000 * std::sin(6.2831853 * 3520 * t) + step;
      samples[i * std::size_t(channels) + std::size_t(c)] = std::int16_t(std::lround(v));
    }
  }
  return samples;
}

// The names in the test folder.
std::set<std::string> Names(const std::string& folder) {
  // A set sorts the names, so the folder's order does not matter. Hidden files are listed as well,
  // which lets a comparison catch a leftover temporary file.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class CliTest : public testing::Test {
 protected:
  // 88200 frames at 44100 Hz are two seconds; at 4 bytes a frame that is 352800 bytes of samples
  // after the 44-byte header.
  void SetUp() override { input = folder.Write("in.wav", Wav(2, Music(88200, 2))); }

  // Both streams are emptied first, so the expectations after a call see that command's text
  // alone. Tests that call RunCli() themselves have to do this when they run more than one
  // command.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunCli(args, out, err);
  }

  TempFolder folder;
  std::string input;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(CliTest, InfoPrintsTheFileInformation) {
  EXPECT_EQ(Run({"info", input}), 0);
  // The whole text is compared, so order, labels and spacing are fixed; 88200 frames / 44100 Hz
  // gives the time 0:00:02.000.
  EXPECT_EQ(out.str(),
            "InputFile:\nin.wav\nChannels:stereo\nSamplesPerSec:44100\nBitsPerSample:16\nSampleCount:88200\n"
            "     time:0:00:02.000\n");
  EXPECT_EQ(err.str(), "");
}

struct OpenFailure {
  const char* name;
  std::string bytes;
  const char* reason;  // follows the file's name on the second line
};

class SourcesThatCannotBeOpened : public CliTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(SourcesThatCannotBeOpened, AreRefusedWithTheWindowsTextAndTheReason) {
  const std::string path = folder.Write("bad.wav", GetParam().bytes);
  for (const std::string command : {"info", "level", "convert"}) {
    std::vector<std::string> args = {command, path};
    // Of the three commands, convert is the one that needs an output name; without it the command
    // would stop at a usage error before it looked at the source.
    if (command == "convert") args.push_back(folder.Path("out.wav"));
    EXPECT_EQ(Run(args), kExitFailure) << command;
    // The path appears twice: once in the general line and once before the reason, which brings
    // its own leading space.
    EXPECT_EQ(err.str(), path + " ..can not open.\n" + path + GetParam().reason + "\n") << command;
    EXPECT_EQ(out.str(), "") << command;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

// The MP3 case gives its length because the zero bytes would otherwise end the string after four
// characters. Cutting at 30 bytes leaves the 12-byte RIFF header, the 8-byte chunk header and 10
// of the 16 bytes of the fmt chunk.
INSTANTIATE_TEST_SUITE_P(
    Files, SourcesThatCannotBeOpened,
    testing::Values(OpenFailure{"Mp3NamedWav", std::string("ID3\3\0\0\0\0\0\0 and more", 20),
                                " ReadWaveHdr:\"RIFF\" not found"},
                    OpenFailure{"EmptyFile", "", " ReadWaveHdr:\"RIFF\" not found"},
                    OpenFailure{"CutInTheFmtChunk", Wav(2, Ramp(8)).substr(0, 30), " ReadWaveHdr:\"fmt \" not found"},
                    OpenFailure{"NoDataChunk", Riff(Fmt(2)), " ReadWaveHdr:\"data\" errors"},
                    // A layout no reader serves: the message is the name and a space.
                    OpenFailure{"ThreeChannels", Riff(Fmt(3) + Data(Ramp(9))), " "},
                    // Rates no buffer may be sized from are refused the same way.
                    OpenFailure{"HugeRate", HugeRateWav(), " sample rate 1000000000 Hz not supported (1 to 768000 Hz)"},
                    OpenFailure{"ExtensibleHugeRate", ExtensibleHugeRateWav(),
                                " sample rate 4294967295 Hz not supported (1 to 768000 Hz)"}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(CliTest, AFormatNoConversionServesIsRefusedAfterTheStagesMessage) {
  // The file is well formed, but its format tag 2 is ADPCM. It therefore passes the header checks
  // and is refused by the conversion stage, whose own message comes before the usual two lines.
  const std::string path = folder.Write("adpcm.wav", Riff(Fmt(1, 22050, 8, 2) + Data(Ramp(6))));
  EXPECT_EQ(Run({"info", path}), kExitFailure);
  EXPECT_EQ(err.str(),
            "MP3file Type Err:   44100/16bit/Stereo Only : Channels           1 :  Rate            176 : "
            "SamplesPerSec  22050 : BitsPerSample      8 : \n" +
                path + " ..can not open.\n" + path + " no conversion for this format\n");
}

// The info lines describe the source in its own format, while outputFrames counts frames after
// conversion to 44100 Hz.
struct ConvertedSource {
  const char* name;
  std::string bytes;
  const char* file;
  std::vector<std::string> info;
  std::size_t outputFrames;
};

class SourcesOfOtherFormats : public CliTest, public testing::WithParamInterface<ConvertedSource> {};

// What the window reads through its converting input: the information
// text shows the file's own format; the output is 44100 Hz.
TEST_P(SourcesOfOtherFormats, AreReadThroughTheConvertingInput) {
  const ConvertedSource& c = GetParam();
  const std::string path = folder.Write(c.file, c.bytes);
  ASSERT_EQ(Run({"info", path}), 0) << err.str();
  std::string expected;
  for (const std::string& line : c.info) expected += line + "\n";
  EXPECT_EQ(out.str(), expected);
  ASSERT_EQ(Run({"convert", path, folder.Path("out.wav")}), 0) << err.str();
  const std::string written = ReadAll(folder.Path("out.wav"));
  EXPECT_EQ(written.substr(12, 24), Fmt(2));  // 16-bit 44100 Hz stereo
  // Bytes 40 to 43 of the header hold the size of the data, which must be what follows the 44
  // header bytes.
  EXPECT_EQ(written.substr(40, 4), Le32(std::uint32_t(written.size() - 44)));
  // An output frame is 4 bytes, two 16-bit channels. Two frames of tolerance leave room for
  // rounding at the ends when the rate changes: 2205 frames at 22050 Hz should give about 4410.
  EXPECT_NEAR(static_cast<double>(written.size() - 44) / 4, static_cast<double>(c.outputFrames), 2);
}

// Ramp() counts samples, not frames: 960 samples in stereo are 480 frames, 10 ms at 48000 Hz and
// so 441 frames out. The 24-bit case puts 12 bytes into frames of 6 bytes, which makes 2. For the
// MP3 and Opus files the information ends after the rate, so their lists are shorter.
INSTANTIATE_TEST_SUITE_P(
    Files, SourcesOfOtherFormats,
    testing::Values(ConvertedSource{"EightBit",
                                    Riff(Fmt(2, 44100, 8) + Chunk("data", std::string(882, '\x80'))),
                                    "e.wav",
                                    {"InputFile:", "e.wav", "Channels:stereo", "SamplesPerSec:44100", "BitsPerSample:8",
                                     "SampleCount:441", "     time:0:00:00.010"},
                                    441},
                    ConvertedSource{"Rate22050",
                                    Riff(Fmt(1, 22050) + Data(Ramp(2205))),
                                    "r.WAV",
                                    {"InputFile:", "r.WAV", "Channels:monaural", "SamplesPerSec:22050",
                                     "BitsPerSample:16", "SampleCount:2205", "     time:0:00:00.100"},
                                    4410},
                    ConvertedSource{"WavUnderAnotherName",
                                    Riff(Fmt(2, 48000) + Data(Ramp(960))),
                                    "sound.dat",
                                    {"InputFile:", "sound.dat", "Channels:stereo", "SamplesPerSec:48000",
                                     "BitsPerSample:16", "SampleCount:480", "     time:0:00:00.010"},
                                    441},
                    ConvertedSource{"Mp3",
                                    ReadAll(std::string(RUVOWF_TEST_DATA) + "/tone44k_stereo.mp3"),
                                    "tone.mp3",
                                    {"InputFile:", "tone.mp3", "Channels:stereo", "SamplesPerSec:44100"},
                                    44100},
                    // Decoded by libsndfile.
                    ConvertedSource{"TwentyFourBit",
                                    Riff(Fmt(2, 44100, 24) + Data(Ramp(6))),
                                    "d.wav",
                                    {"InputFile:", "d.wav", "Channels:stereo", "SamplesPerSec:44100",
                                     "BitsPerSample:24", "SampleCount:2", "     time:0:00:00.000"},
                                    2},
                    ConvertedSource{"Flac",
                                    ReadAll(std::string(RUVOWF_TEST_DATA) + "/tone44k_stereo.flac"),
                                    "tone.flac",
                                    {"InputFile:", "tone.flac", "Channels:stereo", "SamplesPerSec:44100",
                                     "BitsPerSample:16", "SampleCount:22050", "     time:0:00:00.500"},
                                    22050},
                    ConvertedSource{"Opus",
                                    ReadAll(std::string(RUVOWF_TEST_DATA) + "/tone48k_stereo.opus"),
                                    "tone.opus",
                                    {"InputFile:", "tone.opus", "Channels:stereo", "SamplesPerSec:48000"},
                                    11025},
                    // 44100 frames out of each frame in, within bounded memory.
                    ConvertedSource{"OneHertz",
                                    Riff(Fmt(1, 1) + Data(Ramp(3))),
                                    "slow.wav",
                                    {"InputFile:", "slow.wav", "Channels:monaural", "SamplesPerSec:1",
                                     "BitsPerSample:16", "SampleCount:3", "     time:0:00:03.000"},
                                    3 * 44100}),
    [](const testing::TestParamInfo<ConvertedSource>& info) { return info.param.name; });

// One file whose header claims more data than there is, with the length that the commands should
// report and write.
struct ShortSource {
  const char* name;
  std::string bytes;
  const char* count;  // the information's last two lines
  const char* time;
  std::size_t frames;
  const char* missing;  // what the warning says is missing; nothing without a warning
};

class SizesBeyondTheEnd : public CliTest, public testing::WithParamInterface<ShortSource> {};

// A data size beyond the file's end (streaming writers leave 0xFFFFFFFF)
// is read as the bytes there are, in the information and the output; a
// size that tells a length says how much of it was missing.
TEST_P(SizesBeyondTheEnd, FollowTheBytesInTheFile) {
  const ShortSource& c = GetParam();
  const std::string path = folder.Write("short.wav", c.bytes);
  ASSERT_EQ(Run({"info", path}), 0) << err.str();
  // Only the last two lines are looked for, since the format lines above them are covered by other
  // tests.
  EXPECT_NE(out.str().find(std::string(c.count) + "\n" + c.time + "\n"), std::string::npos) << out.str();
  // An empty text in the table means that no warning may appear at all, because the errors are
  // compared as a whole.
  const std::string warning = *c.missing ? "Warning: " + path + " is cut short: its data chunk runs " + c.missing +
                                               " past the end of the file; what is there was read\n"
                                         : "";
  ASSERT_EQ(Run({"convert", path, folder.Path("out.wav")}), 0) << err.str();
  // The output is 16-bit stereo, so the size is the 44-byte header plus 4 bytes for each frame
  // really present, not for each one announced.
  EXPECT_EQ(ReadAll(folder.Path("out.wav")).size(), 44 + 4 * c.frames);
  EXPECT_EQ(err.str(), warning);
  // Said once, though the scan and the conversion both read the file.
  ASSERT_EQ(Run({"convert", path, folder.Path("out.wav"), "--force", "--auto-level"}), 0) << err.str();
  EXPECT_EQ(err.str(), warning);
  ASSERT_EQ(Run({"level", path, "--measure"}), 0) << err.str();
  EXPECT_EQ(err.str(), warning);
}

// In the second case 44100 missing bytes are 0.500 s, because one 16-bit channel at 44100 Hz takes
// 88200 bytes a second.
INSTANTIATE_TEST_SUITE_P(Files, SizesBeyondTheEnd,
                         testing::Values(ShortSource{"StreamingSizes", StreamingSizesWav(), "SampleCount:4410",
                                                     "     time:0:00:00.100", 4410, ""},
                                         ShortSource{"DataBeyondTheEnd", DataBeyondTheEndWav(), "SampleCount:22050",
                                                     "     time:0:00:00.500", 22050, "0.500 s (44100 bytes)"}),
                         [](const testing::TestParamInfo<ShortSource>& info) { return info.param.name; });

// The file changes under the command after it was opened, so that the
// conversion stage refuses it when the command reads it from the start.
class StageFailures : public CliTest, public testing::WithParamInterface<const char*> {};

TEST_P(StageFailures, FailTheCommandWithTheStagesMessageOnceAndLeaveNoOutput) {
  const std::string command = GetParam();
  const std::string path = folder.Write("source.wav", Riff(Fmt(2, 22050) + Data(Ramp(8820))));
  const std::string output = folder.Path("out.wav");
  std::vector<std::string> args = {command, path};
  if (command != "level") args.push_back(output);
  // "auto-level" is no command of its own but stands for convert with that option, which scans the
  // source before it converts. The failure then happens in the scan.
  if (command == "auto-level") args = {"convert", path, output, "--auto-level"};
  const int status = RunCli(args, out, err, [&](SourceReaders&) {
    // The source was opened as 16-bit PCM, which the stage accepts, so opening succeeds and the
    // refusal comes later, when the changed header is read.
    folder.Write("source.wav", Riff(Fmt(1, 22050, 8, 2) + Data(Ramp(6))));  // ADPCM
  });
  EXPECT_EQ(status, kExitFailure);
  const std::string message =
      "MP3file Type Err:   44100/16bit/Stereo Only : Channels           1 :  Rate            176 : "
      "SamplesPerSec  22050 : BitsPerSample      8 : \n";
  const std::string errors = err.str();
  // The first and the last occurrence must be the same one: a scan and a conversion that both
  // reported the failure would print it twice.
  ASSERT_EQ(errors.find(message), errors.rfind(message)) << errors;
  EXPECT_EQ(errors.substr(errors.find(message) + message.size()),
            command == "level" ? "Conversion failed; no level was set.\n"
                               : "Conversion failed; nothing was written to " + output + ".\n");
  EXPECT_EQ(out.str(), "");
  // Neither out.wav nor a temporary file may be left in the folder.
  EXPECT_EQ(Names(folder.Path("")), (std::set<std::string>{"in.wav", "source.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Commands, StageFailures, testing::Values("convert", "auto-level", "level"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // GoogleTest does not accept a hyphen in a test name, so this case
                           // needs another one.
                           return std::string(info.param) == "auto-level" ? "ConvertWithAutoLevel"
                                                                          : std::string(info.param);
                         });

TEST_F(CliTest, AMissingSourceIsNotFoundAndAFolderOrAPipeCannotBeOpened) {
  const std::string missing = folder.Path("missing.wav");
  EXPECT_EQ(Run({"convert", missing, folder.Path("out.wav")}), kExitFailure);
  EXPECT_EQ(err.str(), missing + " is not found.\n");
  const std::string pipe = folder.Path("pipe.wav");
  // A plain open for reading blocks on a pipe that has no writer, so a command that did not check
  // the kind of file first would hang here instead of failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& [path, why] :
       {std::pair{folder.Path(""), " is a folder"}, std::pair{pipe, " is not a regular file"}}) {
    EXPECT_EQ(Run({"convert", path, folder.Path("out.wav")}), kExitFailure);
    EXPECT_EQ(err.str(), path + " ..can not open.\n" + path + why + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

TEST_F(CliTest, UsageErrorsPointToTheHelp) {
  // A missing argument gives kExitUsage, a different status from kExitFailure, which the tests
  // above expect for files that cannot be used.
  EXPECT_EQ(Run({"convert", input}), kExitUsage);
  EXPECT_EQ(err.str(), "ruvowf-cli: convert needs an input and an output file\nTry 'ruvowf-cli --help'.\n");
  EXPECT_EQ(Run({"--help"}), 0);
  // Help that was asked for goes to the standard output with status 0, unlike the hint after an
  // error.
  EXPECT_NE(out.str().find("ruvowf-cli convert IN OUT"), std::string::npos);
}

// --- The same samples as the window ------------------------------------------------

struct SettingsCase {
  const char* name;
  std::vector<std::string> options;
  // The same choice as the options, written as the positions and switches of the window.
  WindowSettings window;
};

class SameAsTheWindow : public CliTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SameAsTheWindow, ConvertWritesWhatTheWindowWrites) {
  const SettingsCase& c = GetParam();
  std::vector<std::string> args = {"convert", input, folder.Path("cli.wav")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(Run(args), 0) << err.str();
  // The expected file is made in the same run and not stored, so a deliberate change to the
  // processing needs no new data here, as long as both ways still agree.
  ConvertLikeTheWindow(input, folder.Path("window.wav"), c.window);
  const std::string cli = ReadAll(folder.Path("cli.wav"));
  // Checks the length by itself, since two outputs that were both cut short would still be equal:
  // 44 + 88200 * 4 = 352844 bytes in stereo, 176444 in mono.
  EXPECT_EQ(cli.size(), 44u + 88200u * (c.window.Stereo ? 4 : 2));
  // EXPECT_TRUE around the comparison keeps a failure from printing hundreds of kilobytes of
  // samples, which EXPECT_EQ would do.
  EXPECT_TRUE(cli == ReadAll(folder.Path("window.wav")));
  EXPECT_EQ(out.str(), "");
}

using Options = std::vector<std::string>;

// The sliders run the other way from the options. The first number is 100 minus the level, so
// --level 70 is position 30. The second falls by 25 for each step of --tesvia: 1 is 100, 4 is 25
// and 5 is 0. The balance is passed on unchanged, and the sixth value is false in the mono cases.
INSTANTIATE_TEST_SUITE_P(
    Controls, SameAsTheWindow,
    testing::Values(
        SettingsCase{"Defaults", Options{}, WindowSettings{}},
        SettingsCase{"AllSlidersMoved", Options{"--level", "70", "--tesvia", "4", "--balance", "-40", "--mode", "2"},
                     WindowSettings{30, 25, -40, false, false, true, false}},
        SettingsCase{"MonoAtTheTopAndBassEnd", Options{"--channels", "mono", "--tesvia", "5", "--balance", "100"},
                     WindowSettings{50, 0, 100, false, true, false, false}},
        SettingsCase{"FilterOffAtFullLevel", Options{"--filter", "off", "--level", "100", "--tesvia", "1"},
                     WindowSettings{0, 100, 0, true, true, true, false}},
        // The automatic level switches the filter back on, as in the window.
        SettingsCase{"AutoLevelAfterFilterOff", Options{"--auto-level", "--filter", "off", "--channels", "mono"},
                     WindowSettings{50, 50, 0, true, true, false, true}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(CliTest, FilterOffAtFullLevelCopiesTheSamples) {
  ASSERT_EQ(Run({"convert", input, folder.Path("out.wav"), "--filter", "off", "--level", "100"}), 0);
  // The whole files are compared, so the header must come out the same too. Other tests rely on
  // these two options to see the samples exactly as they were read.
  EXPECT_TRUE(ReadAll(folder.Path("out.wav")) == ReadAll(input));
}

// --- The readers as they were -------------------------------------------------------

struct PinnedSource {
  const char* name;
  std::string bytes;
  const char* file;
  std::uint64_t hash;  // of the output
};

// The file name is part of each case, since the table also covers known formats under unrelated
// extensions.
class ReadersAsBefore : public CliTest, public testing::WithParamInterface<PinnedSource> {};

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  // The loop reads unsigned bytes: a negative char would be sign-extended and flip the upper bits
  // of the hash. The product wraps at 64 bits, which is defined for unsigned types and belongs to
  // the method.
  for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3;
  return hash;
}

// The WAV and MP3 files the readers served before libsndfile came in give
// the same output, byte for byte. The hashes were taken from the tool as it
// was then, with the filter off at full level so that only the readers count.
TEST_P(ReadersAsBefore, GiveTheSameOutputByteForByte) {
  const std::string path = folder.Write(GetParam().file, GetParam().bytes);
  ASSERT_EQ(Run({"convert", path, folder.Path("out.wav"), "--filter", "off", "--level", "100"}), 0) << err.str();
  const std::uint64_t hash = Fnv1a(ReadAll(folder.Path("out.wav")));
  // On a mismatch the hash just computed is printed in the notation the table uses.
  EXPECT_EQ(hash, GetParam().hash) << std::hex << "0x" << hash;
}

std::string Music8Bit() {
  std::string bytes;
  // 8-bit WAV samples are unsigned with silence at 128. The shift keeps the upper byte, -128 to
  // 127, and adding 128 moves it to 0 to 255: a sample of -6000 becomes -24 and then 104.
  for (std::int16_t s : Music(4410, 2)) bytes += char((s >> 8) + 128);
  return bytes;
}

// RUVOWF_TEST_DATA is a string the build must define; it names the folder with the stored audio
// files.
std::string Fixture(const std::string& name) { return ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name); }

// A 40-byte fmt chunk of 16-bit PCM in the extensible format.
const std::string kExtensible16 =
    Fmt(2, 44100, 16, 0xfffe,
        Le16(22) + Le16(16) + Le32(3) + Le16(1) + std::string("\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 14));

// ListChunkBeforeData and Extensible16Bit share a hash on purpose: both hold the same 4410 frames
// at 44100 Hz, and neither the extra chunk nor the longer format header may leave a trace in the
// output. The A-law case reuses the 8-bit bytes as codes, 8820 of them in one channel.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadersAsBefore,
    testing::Values(
        PinnedSource{"Cd", Wav(2, Music(44100, 2)), "cd.wav", 0x3c54a96cd5e9d555},
        PinnedSource{"CdMono", Wav(1, Music(44100, 1)), "mono.wav", 0x6bbc7c714a06965e},
        PinnedSource{"ListChunkBeforeData", Riff(Fmt(2) + Chunk("LIST", "INFOabcd") + Data(Music(4410, 2))), "l.wav",
                     0x184bec347be14007},
        PinnedSource{"EightBit", Riff(Fmt(2, 44100, 8) + Chunk("data", Music8Bit())), "e.wav", 0x95f3e90fca12734e},
        PinnedSource{"Rate22050Mono", Riff(Fmt(1, 22050) + Data(Music(22050, 1))), "r.wav", 0xe4a1ceb55906a20a},
        PinnedSource{"Rate48000", Riff(Fmt(2, 48000) + Data(Music(48000, 2))), "r48.wav", 0xf4c253420fef49e7},
        PinnedSource{"Extensible16Bit", Riff(kExtensible16 + Data(Music(4410, 2))), "x.wav", 0x184bec347be14007},
        PinnedSource{"ALaw", Riff(Fmt(1, 8000, 8, 6) + Chunk("data", Music8Bit())), "a.wav", 0x3c8a1e6bd522ba2a},
        PinnedSource{"WavUnderAnotherName", Riff(Fmt(2, 32000) + Data(Music(3200, 2))), "w.dat", 0x56ab0fa69effd982},
        PinnedSource{"Mp3", Fixture("tone44k_stereo.mp3"), "t.mp3", 0x2337b3927f858824},
        PinnedSource{"Mp3WithoutInfoHeader", Fixture("tone44k_stereo_notag.mp3"), "n.mp3", 0x03203aa430abb2b1},
        PinnedSource{"Mp3Mono22050", Fixture("tone22k_mono.mp3"), "m.mp3", 0x7efea4d9587c86c6},
        PinnedSource{"Mp3At48000UnderAnotherName", Fixture("tone48k_stereo.mp3"), "s.bin", 0x11444d68c2902cfd}),
    [](const testing::TestParamInfo<PinnedSource>& info) { return info.param.name; });

TEST_F(CliTest, LevelPrintsThePositionAndReadoutTheScanSets) {
  WindowSettings window;
  // The scan starts with the slider at the top, position 0, and the position it returns is what
  // the command has to print.
  window.AmountPosition = 0;
  window.BalancePosition = 30;
  window.AutoLevel = true;
  const int position = ConvertLikeTheWindow(input, folder.Path("window.wav"), window);
  // Position 0 is also where the scan started, so without this check the test could pass with a
  // scan that did nothing.
  ASSERT_GT(position, 0);  // the music is loud enough to move the slider
  EXPECT_EQ(Run({"level", input, "--tesvia", "5", "--balance", "30"}), 0);
  char readout[8];
  // The readout counts the other way from the position: position 30 reads 70%. Eight characters
  // are enough, as the longest text is "100%".
  std::snprintf(readout, sizeof readout, "%.0f%%", 100.0 - position);
  EXPECT_EQ(out.str(), "position=" + std::to_string(position) + " readout=" + readout + "\n");
}

TEST_F(CliTest, QuietSourceScansToTheTop) {
  // A constant 1000 is far below full scale, so the scan finds no reason to lower the level and
  // the slider stays at position 0, which reads 100%.
  const std::string quiet = folder.Write("quiet.wav", Wav(1, std::vector<std::int16_t>(5000, 1000)));
  EXPECT_EQ(Run({"level", quiet}), 0);
  EXPECT_EQ(out.str(), "position=0 readout=100%\n");
}

// --- Refusals ------------------------------------------------------------------------

TEST_F(CliTest, ExistingOutputIsKeptUnlessForced) {
  const std::string output = folder.Write("out.wav", "keep me");
  EXPECT_EQ(Run({"convert", input, output}), kExitFailure);
  EXPECT_EQ(err.str(), output + " exists; add --force to overwrite it.\n");
  // The refused run must not have opened the output for writing, as that alone would have emptied
  // it.
  EXPECT_EQ(ReadAll(output), "keep me");
  EXPECT_EQ(Run({"convert", input, output, "--force"}), 0);
  // The full size shows that the old content was replaced as a whole: 44 + 352800 bytes.
  EXPECT_EQ(ReadAll(output).size(), 44u + 88200u * 4);
}

TEST_F(CliTest, SourceIsNeverTheOutputUnderAnyName) {
  const std::string original = ReadAll(input);
  const std::string hardLink = folder.Path("hard.wav");
  const std::string symbolicLink = folder.Path("soft.wav");
  std::filesystem::create_hard_link(input, hardLink);
  std::filesystem::create_symlink(input, symbolicLink);
  // The same file is reached by its own path, a second directory entry, a link and a path with
  // "/./" in it. Comparing the names as text would miss the last three, so the command has to
  // compare the files themselves.
  for (const std::string& output : {input, hardLink, symbolicLink, folder.Path(".") + "/in.wav"}) {
    // --force allows an existing output to be overwritten but does not lift this refusal.
    EXPECT_EQ(Run({"convert", input, output, "--force"}), kExitFailure) << output;
    EXPECT_EQ(err.str(),
              output + " is the same file as " + input + "; converting a file onto itself would destroy it.\n");
  }
  EXPECT_TRUE(ReadAll(input) == original);
}

TEST_F(CliTest, OutputThatCannotBeCreatedIsReported) {
  const std::string output = folder.Path("no/folder/out.wav");
  EXPECT_EQ(Run({"convert", input, output}), kExitFailure);
  // Missing folders are not created for the output; the system's reason is passed on after the
  // name.
  EXPECT_EQ(err.str(), output + " can not be created: No such file or directory\n");
}

TEST_F(CliTest, DevicesAreNoOutput) {
  EXPECT_EQ(Run({"convert", input, "/dev/null", "--force"}), kExitFailure);
  EXPECT_EQ(err.str(), "/dev/null is not a regular file.\n");
  // A run with enough rights that replaced its output by renaming a new file over it would have
  // turned the device into an ordinary file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(CliTest, FailedWriteKeepsTheOldFileAndLeavesNoHalfFile) {
  const std::string output = folder.Write("out.wav", "old");
  // The system refuses files over 100000 bytes, as a full disk would.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Only the soft limit is lowered, so it can be raised again without special rights. The output
  // needs 352844 bytes, so the write fails partway through and not at the start.
  limit.rlim_cur = 100000;
  // Crossing the limit sends SIGXFSZ, which ends the process by default. With the signal ignored
  // the write returns EFBIG and the command can report it.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const int status = Run({"convert", input, output, "--force"});
  // The limit and the signal belong to the whole process, so both are put back before the first
  // expectation, and a failed check cannot leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(err.str(), output + " WriteWaveData: can not write: " + std::strerror(EFBIG) + "\n");
  // The old content survives although the new data was partly written, so the output may be
  // replaced only once the conversion is complete.
  EXPECT_EQ(ReadAll(output), "old");
  EXPECT_EQ(Names(folder.Path("")), (std::set<std::string>{"in.wav", "out.wav"}));
}

TEST_F(CliTest, FinishedConversionLeavesOnlyTheOutput) {
  ASSERT_EQ(Run({"convert", input, folder.Path("out.wav")}), 0);
  EXPECT_EQ(Names(folder.Path("")), (std::set<std::string>{"in.wav", "out.wav"}));
  // The finished file must be writable by its owner, whatever permissions it had while it was
  // being written.
  EXPECT_EQ(std::filesystem::status(folder.Path("out.wav")).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);
}

TEST_F(CliTest, OutputThroughALinkReplacesTheLinkedFile) {
  const std::string target = folder.Write("target.wav", "old");
  std::filesystem::create_symlink(target, folder.Path("link.wav"));
  ASSERT_EQ(Run({"convert", input, folder.Path("link.wav"), "--force"}), 0);
  // Renaming a finished file over the link's own name would replace the link and leave the target
  // old, so the link has to be followed first.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.wav")));
  EXPECT_EQ(ReadAll(target).size(), 44u + 88200u * 4);
}

TEST_F(CliTest, TruncatedSourceConvertsTheFramesItHas) {
  // The header promises 10000 frames; the file holds 1000.
  const std::string cut = folder.Write("cut.wav", Riff(Fmt(2) + "data" + Le32(40000) + Samples(Music(1000, 2))));
  EXPECT_EQ(Run({"convert", cut, folder.Path("out.wav"), "--filter", "off", "--level", "100"}), 0);
  // The output is exactly what a source of 1000 frames would give, so its header states the real
  // length and not the promised one.
  EXPECT_EQ(ReadAll(folder.Path("out.wav")), Wav(2, Music(1000, 2)));
  // Of the 40000 bytes announced 4000 are there, so 36000 are missing; at 176400 bytes a second
  // that is 0.204 s.
  EXPECT_EQ(err.str(), "Warning: " + cut +
                           " is cut short: its data chunk runs 0.204 s (36000 bytes) past the end of the file; what is "
                           "there was read\n");
}

struct ShortDecodedSource {
  const char* name;
  std::string bytes;
  const char* file;
  const char* reason;  // after the file's name, a pattern
};

class DecodedSourcesThatEndEarly : public CliTest, public testing::WithParamInterface<ShortDecodedSource> {};

// Fewer frames than a file announces is a failure, for every command: an
// existing output stays as it was.
TEST_P(DecodedSourcesThatEndEarly, FailTheCommandWithTheReason) {
  const ShortDecodedSource& c = GetParam();
  const std::string path = folder.Write(c.file, c.bytes);
  const std::string output = folder.Write("out.wav", "precious");
  // The level command writes no file, but it has to read the source to its end and so meets the
  // same failure.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", path, output, "--force"}, std::vector<std::string>{"level", path}}) {
    EXPECT_EQ(Run(args), kExitFailure) << args[0];
    // The pattern must match the whole text, so a second message after the reason would fail the
    // test.
    EXPECT_THAT(err.str(), testing::MatchesRegex(path + " " + c.reason + "\n")) << args[0];
    EXPECT_EQ(out.str(), "") << args[0];
  }
  EXPECT_EQ(ReadAll(output), "precious");
  // The output from before and the two sources are all that may remain, with no temporary file
  // next to them.
  EXPECT_EQ(Names(folder.Path("")), (std::set<std::string>{c.file, "in.wav", "out.wav"}));
}

// How much can be decoded before the damage is left open in the patterns, while the announced
// 0.500 s comes from the file's header and is fixed.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodedSourcesThatEndEarly,
    testing::Values(ShortDecodedSource{"FlacCutShort", damagedfixtures::CutShort("tone44k_stereo.flac"), "cut.flac",
                                       "is damaged or cut short: only 0\\.[0-9]{3} s of the 0\\.500 s it announces "
                                       "could be read"},
                    ShortDecodedSource{"OggWithItsEndDamaged", damagedfixtures::OggWithItsEndDamaged(), "end.ogg",
                                       "is damaged: its end could not be read, and [0-9.]+ s came before it"}),
    [](const testing::TestParamInfo<ShortDecodedSource>& info) { return info.param.name; });

// --- Sources that fail after they were opened ------------------------------------

TEST_F(CliTest, ADamagedFlacKeepsAnExistingOutputAndSaysTheConversionFailed) {
  const std::string source = folder.Write("damaged.flac", damagedfixtures::DamagedFlac());
  const std::string output = folder.Write("out.wav", "precious");
  EXPECT_EQ(Run({"convert", source, output, "--force"}), kExitFailure);
  // rfind() with position 0 looks at the start of the text alone. The words after this prefix come
  // from the decoder, so the test leaves them open and checks the last line separately.
  EXPECT_EQ(err.str().rfind("Decoding: " + source + " is damaged: ", 0), 0u) << err.str();
  EXPECT_TRUE(err.str().ends_with("\nConversion failed; nothing was written to " + output + ".\n")) << err.str();
  EXPECT_EQ(ReadAll(output), "precious");
  EXPECT_EQ(Names(folder.Path("")), (std::set<std::string>{"damaged.flac", "in.wav", "out.wav"}));
}

TEST_F(CliTest, ASourceWrittenOverAfterOpeningKeepsAnExistingOutput) {
  const std::string output = folder.Write("out.wav", "precious");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", input, output, "--force"},
        std::vector<std::string>{"convert", input, output, "--force", "--auto-level"},
        std::vector<std::string>{"level", input}}) {
    // The callback of the previous round left another format in in.wav, so the good source is
    // written again before each command.
    folder.Write("in.wav", Wav(2, Music(88200, 2)));
    // These rounds call RunCli() directly and not Run(), so the streams have to be emptied by
    // hand.
    err.str("");
    out.str("");
    const int status = RunCli(args, out, err, [&](SourceReaders&) {
      folder.Write("in.wav", damagedfixtures::OtherFormatWav());  // in place: the open file sees it
    });
    // The last argument tells the rounds apart in a failure: --force, --auto-level or the source's
    // path.
    EXPECT_EQ(status, kExitFailure) << args.back();
    EXPECT_EQ(err.str(), input + " has changed since it was opened\n") << args.back();
    EXPECT_EQ(out.str(), "");
  }
  // Checked once after all three rounds, since each of them had to leave the output alone.
  EXPECT_EQ(ReadAll(output), "precious");
}

TEST_F(CliTest, ASourceDeletedAfterOpeningConvertsInFull) {
  const std::string original = ReadAll(input);
  EXPECT_EQ(RunCli({"convert", input, folder.Path("out.wav"), "--filter", "off", "--level", "100"}, out, err,
                   [&](SourceReaders&) { std::filesystem::remove(input); }),
            0)
      << err.str();
  EXPECT_TRUE(ReadAll(folder.Path("out.wav")) == original);
}

// --- Loudness ----------------------------------------------------------------------

TEST_F(CliTest, MeasureAddsOneLineOfLoudnessAndTheFileStaysTheSame) {
  ASSERT_EQ(Run({"convert", input, folder.Path("plain.wav")}), 0);
  ASSERT_EQ(Run({"convert", input, folder.Path("measured.wav"), "--measure"}), 0) << err.str();
  // Measuring may read the samples on their way to the file but must not alter them, so both
  // outputs are equal byte for byte.
  EXPECT_TRUE(ReadAll(folder.Path("plain.wav")) == ReadAll(folder.Path("measured.wav")));
  const std::string line = out.str();
  EXPECT_TRUE(line.starts_with("loudness=")) << line;
  EXPECT_NE(line.find(" LUFS range="), std::string::npos) << line;
  EXPECT_NE(line.find(" LU true-peak="), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(" dBTP\n")) << line;
  // The checks above would also pass with further lines between the start and the end, so the line
  // breaks are counted.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST_F(CliTest, ALoudnessGoalIsReachedAndReportedWithTheLevelItTook) {
  EXPECT_EQ(Run({"convert", input, folder.Path("out.wav"), "--loudness", "-20", "--true-peak", "-1"}), 0) << err.str();
  double loudness = 0;
  double peak = 0;
  int level = 0;
  // "%*f" reads the range without storing it, so sscanf() returns 3 and not 4. A lower number
  // means that the line's wording has changed.
  ASSERT_EQ(std::sscanf(out.str().c_str(), "loudness=%lf LUFS range=%*f LU true-peak=%lf dBTP level=%d%%", &loudness,
                        &peak, &level),
            3)
      << out.str();
  // The loudness is read from the printed line, so the tolerance of 0.1 LU covers both the search
  // for the level and the rounding of the text.
  EXPECT_NEAR(loudness, -20, 0.1);
  EXPECT_LE(peak, -1);
  EXPECT_GT(level, 0);
}

TEST_F(CliTest, APresetIsTheGoalAndCeilingItNames) {
  ASSERT_EQ(Run({"convert", input, folder.Path("numbers.wav"), "--loudness", "-16", "--true-peak", "-1"}), 0);
  const std::string numbers = out.str();
  ASSERT_EQ(Run({"convert", input, folder.Path("podcast.wav"), "--loudness", "podcast"}), 0) << err.str();
  // The preset must lead to the same reported line and the same bytes as -16 with a ceiling of -1
  // given as numbers, so it is a shorthand without settings of its own.
  EXPECT_EQ(out.str(), numbers);
  EXPECT_TRUE(ReadAll(folder.Path("podcast.wav")) == ReadAll(folder.Path("numbers.wav")));
}

// Where the ceiling holds the loudness short, the limiter reaches the goal
// and the line says how hard it worked.
TEST_F(CliTest, AGoalTheCeilingHeldShortIsReachedThroughTheLimiter) {
  ASSERT_EQ(Run({"convert", input, folder.Path("out.wav"), "--loudness", "-15", "--true-peak", "-6"}), 0) << err.str();
  double loudness = 0;
  double peak = 0;
  double gain = 0;
  double reduction = 0;
  double share = 0;
  // The range and the level are read but not stored, which leaves five values. The three limiter
  // fields follow the level, and without them sscanf() would stop at 2.
  ASSERT_EQ(std::sscanf(out.str().c_str(),
                        "loudness=%lf LUFS range=%*f LU true-peak=%lf dBTP level=%*d%% limiter-gain=%lf dB "
                        "largest-reduction=%lf dB limited=%lf%%",
                        &loudness, &peak, &gain, &reduction, &share),
            5)
      << out.str();
  EXPECT_NEAR(loudness, -15, 0.1);
  EXPECT_LE(peak, -6);
  EXPECT_GT(gain, 0);
  EXPECT_GT(reduction, 0);
  EXPECT_GT(share, 0);
  // The share is a percentage of the output, so it must lie above 0 and not exceed 100.
  EXPECT_LE(share, 100);
  // Since the limiter reaches the goal, a message that the ceiling holds the loudness back would
  // be wrong here.
  EXPECT_EQ(err.str().find("holds the loudness"), std::string::npos) << err.str();
}

TEST_F(CliTest, LevelMeasuresTheOutputAtTheLevelFoundWhenAsked) {
  ASSERT_EQ(Run({"level", input, "--measure"}), 0) << err.str();
  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("position=")) << text;
  // The line break in the search text shows that the loudness stands on a line of its own after
  // the position, not at the end of that line.
  EXPECT_NE(text.find("\nloudness="), std::string::npos) << text;
}

TEST_F(CliTest, LoudnessOptionsThatDoNotGoTogetherAreUsageErrors) {
  const std::string output = folder.Path("out.wav");
  EXPECT_EQ(Run({"convert", input, output, "--true-peak", "-1"}), kExitUsage);
  EXPECT_NE(err.str().find("--true-peak goes with --loudness"), std::string::npos);
  // Both options choose the level, one from a loudness goal and the other from a scan, so they
  // exclude each other.
  EXPECT_EQ(Run({"convert", input, output, "--loudness", "-16", "--auto-level"}), kExitUsage);
  EXPECT_EQ(Run({"convert", input, output, "--loudness", "loud"}), kExitUsage);
  // Unlike "loud", 5 can be read as a number and is refused for its value.
  EXPECT_EQ(Run({"convert", input, output, "--loudness", "5"}), kExitUsage);
  EXPECT_FALSE(std::filesystem::exists(output));
}

// --- Names with control characters -------------------------------------------------

// What a command prints about files whose names hold a newline and a tab.
// In the arguments <in> and <out> stand for those files; in the texts, for
// their names as printed: quoted as bash's $'...', each on one line.
enum class OddSource { Missing, Wave, Damaged, Folder };

// One command with the files to prepare for it and the texts it should print, written with the
// placeholders.
struct OddNameCase {
  const char* name;
  OddSource source;
  bool outputExists;
  std::vector<std::string> args;
  std::string err;  // all of it, or its start and end around "..."
  std::string out;
};

class OddNames : public CliTest, public testing::WithParamInterface<OddNameCase> {};

TEST_P(OddNames, ArePrintedQuotedOnOneLine) {
  const std::string in = folder.Path("odd\nname.wav");
  const std::string outFile = folder.Path("out\tput.wav");
  // Turns a template into the expected text. The closing quote is part of the argument to Path(),
  // which puts the folder in front, so the result has the form $'folder/odd\nname.wav' with the
  // backslash and the n as two characters.
  const auto printed = [&](std::string text) {
    for (const auto& [token, quoted] : {std::pair{std::string("<in>"), "$'" + folder.Path("odd\\nname.wav'")},
                                        std::pair{std::string("<out>"), "$'" + folder.Path("out\\tput.wav'")}}) {
      // Replaces every occurrence, as one message names the source twice. The loop ends because
      // the quoted name does not contain the placeholder.
      for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), quoted);
    }
    return text;
  };
  switch (GetParam().source) {
    case OddSource::Missing:
      break;
    case OddSource::Wave:
      folder.Write("odd\nname.wav", Wav(2, Ramp(100)));
      break;
    case OddSource::Damaged:
      // FLAC data under a .wav name, so the source has to be recognised by its content for the
      // decoder's report to appear.
      folder.Write("odd\nname.wav", damagedfixtures::DamagedFlac());
      break;
    case OddSource::Folder:
      std::filesystem::create_directory(in);
      break;
  }
  if (GetParam().outputExists) folder.Write("out\tput.wav", "keep");
  std::vector<std::string> args;
  // The command gets the real names with their control characters; only the expected texts use the
  // quoted form.
  for (const std::string& arg : GetParam().args) args.push_back(arg == "<in>" ? in : arg == "<out>" ? outFile : arg);
  // The status is not checked here, because the cases mix successes with failures and other tests
  // cover the codes.
  Run(args);
  const std::string expected = printed(GetParam().err);
  const std::size_t gap = expected.find("...");
  if (gap == std::string::npos) {
    EXPECT_EQ(err.str(), expected);
  } else {
    // The part before the dots must begin the text and the part after them must end it; gap + 3
    // skips the dots. What lies between is the decoder's wording.
    EXPECT_TRUE(err.str().starts_with(expected.substr(0, gap))) << err.str();
    EXPECT_TRUE(err.str().ends_with(expected.substr(gap + 3))) << err.str();
  }
  EXPECT_EQ(out.str(), printed(GetParam().out));
}

// In the last case 100 samples in stereo are 50 frames, and 50 / 44100 Hz is about 1.1 ms, printed
// as 0:00:00.001. Its name is quoted even though the folder is left out.
INSTANTIATE_TEST_SUITE_P(
    Commands, OddNames,
    testing::Values(
        OddNameCase{
            "MissingSource", OddSource::Missing, false, {"convert", "<in>", "<out>"}, "<in> is not found.\n", ""},
        OddNameCase{"ExistingOutput",
                    OddSource::Wave,
                    true,
                    {"convert", "<in>", "<out>"},
                    "<out> exists; add --force to overwrite it.\n",
                    ""},
        OddNameCase{"OutputIsTheSource",
                    OddSource::Wave,
                    false,
                    {"convert", "<in>", "<in>"},
                    "<in> is the same file as <in>; converting a file onto itself would destroy it.\n",
                    ""},
        // The reason's line names the file too.
        OddNameCase{
            "FolderSource", OddSource::Folder, false, {"info", "<in>"}, "<in> ..can not open.\n<in> is a folder\n", ""},
        // The decoder's report names the file as it was given.
        OddNameCase{"DamagedSource",
                    OddSource::Damaged,
                    false,
                    {"convert", "<in>", "<out>"},
                    "Decoding: <in> is damaged: ...\nConversion failed; nothing was written to <out>.\n",
                    ""},
        // The information names the file without its folder.
        OddNameCase{"Information",
                    OddSource::Wave,
                    false,
                    {"info", "<in>"},
                    "",
                    "InputFile:\n$'odd\\nname.wav'\nChannels:stereo\nSamplesPerSec:44100\nBitsPerSample:16\n"
                    "SampleCount:50\n     time:0:00:00.001\n"}),
    [](const testing::TestParamInfo<OddNameCase>& info) { return std::string(info.param.name); });

}  // namespace
