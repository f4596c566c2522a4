// Sources that go wrong after they were opened or part-way through, for the
// operations that read them whole. Needs RUVOWF_TEST_DATA.
#pragma once

#include <string>

#include "WaveFixtures.h"

namespace damagedfixtures {

// Half a second of FLAC with several frames lost in its middle: it opens,
// and its decoding stops at the damage.
inline std::string DamagedFlac() {
  std::string flac = wavefixtures::ReadAll(std::string(RUVOWF_TEST_DATA) + "/tone44k_stereo.flac");
  flac.replace(3000, 3000, std::string(3000, '\x55'));
  return flac + std::string(256 * 1024, '\0');
}

// What a 44100 Hz stereo source may be written over with in place: one
// second of 8000 Hz mono 8-bit sound, 8044 bytes.
inline std::string OtherFormatWav() {
  std::string samples;
  for (int i = 0; i < 8000; ++i) samples += char(128 + (i % 64) - 32);
  return wavefixtures::Riff(wavefixtures::Fmt(1, 8000, 8) + wavefixtures::Chunk("data", samples));
}

}  // namespace damagedfixtures
