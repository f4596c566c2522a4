// The WAV reader on arbitrary bytes: the header read, then every block to
// the end of the data. The frames delivered must be those the file holds.
#include <cstddef>
#include <cstdint>

#include "FileErrors.h"
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "TMWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFiles files;
  TMWaveFile wave;
  wave.SetFileName(files.Write("input.wav", data, size));
  try {
    wave.OpenRead();
  } catch (const EFilerError&) {
    return 0;
  }
  FUZZ_CHECK(wave.OpenMode() == TMWaveFile::kReading);
  const int channels = wave.Channels();
  FUZZ_CHECK(channels == 1 || channels == 2);
  FUZZ_CHECK(wave.BlockAlign() == wave.BitsPerSample() / 8 * channels);
  FUZZ_CHECK(wave.DataOffset() <= static_cast<std::int64_t>(size));
  // Only frames the file holds are counted.
  FUZZ_CHECK(std::int64_t{wave.TotalFrames()} * wave.BlockAlign() <=
             static_cast<std::int64_t>(size) - wave.DataOffset());
  FUZZ_CHECK(wave.Restart());

  std::int16_t block[4096];
  if (wave.BitsPerSample() == 8) {
    // 8-bit files open but are not read as 16-bit blocks.
    try {
      wave.ReadSamples(block, 4095);
    } catch (const EWriteError&) {
      return 0;
    }
    FUZZ_CHECK(!"an 8-bit file was read as 16-bit blocks");
  }
  std::int64_t delivered = 0;
  while (!wave.EndOfData()) {
    for (std::int16_t& sample : block) sample = 0x5A5A;
    const int frames = wave.ReadSamples(block, 4095);
    FUZZ_CHECK(frames >= 0 && frames <= 4096 / channels);
    for (int i = frames * channels; i < 4096; ++i) FUZZ_CHECK(block[i] == 0);
    FUZZ_CHECK(wave.Progress() >= 0);
    FUZZ_CHECK(wave.DataPosition() <= wave.DataLength());
    delivered += frames;
  }
  FUZZ_CHECK(delivered == wave.TotalFrames());
  FUZZ_CHECK(wave.ReadSamples(block, 4095) == 0);
  return 0;
}
