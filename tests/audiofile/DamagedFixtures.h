// Sources that go wrong after they were opened or part-way through, for the
// operations that read them whole. Needs RUVOWF_TEST_DATA.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "WaveFixtures.h"

namespace damagedfixtures {

inline std::string Fixture(const std::string& name) {
  return wavefixtures::ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name);
}

// The first two thirds of a fixture: a file cut short.
inline std::string CutShort(const std::string& name) {
  const std::string whole = Fixture(name);
  return whole.substr(0, whole.size() * 2 / 3);
}

// The Ogg Vorbis fixture with its last page damaged: the end position of
// its stream, which tells its length, cannot be read.
inline std::string OggWithItsEndDamaged() {
  std::string ogg = Fixture("tone44k_stereo.ogg");
  ogg.replace(ogg.size() - 600, 512, std::string(512, '\x5A'));
  return ogg;
}

// Dates the file a day back, so that writing it now moves its modification
// time whatever the clock's resolution.
inline void MakeOld(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec - 86400, info.st_mtim.tv_nsec}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes `bytes` over the file from `offset` on, in place: its size stays.
inline void WriteOver(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  ::close(fd);
}

// Half a second of FLAC with several frames lost in its middle: it opens,
// and its decoding stops at the damage.
inline std::string DamagedFlac() {
  std::string flac = Fixture("tone44k_stereo.flac");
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
