// Small WAV files built byte by byte in the tests, and a temporary folder
// to put them in.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavefixtures {

inline std::string Le16(std::uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
inline std::string Le32(std::uint32_t v) { return Le16(std::uint16_t(v)) + Le16(std::uint16_t(v >> 16)); }

// A chunk: id, size and body; `pad` adds the RIFF pad byte after an odd body.
inline std::string Chunk(const std::string& id, const std::string& body, bool pad = false) {
  std::string chunk = id + Le32(std::uint32_t(body.size())) + body;
  if (pad && body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// An fmt chunk; `extra` bytes follow the 16 standard ones.
inline std::string Fmt(std::uint16_t channels, std::uint32_t rate = 44100, std::uint16_t bits = 16,
                       std::uint16_t tag = 1, const std::string& extra = "") {
  const std::uint16_t align = std::uint16_t(bits / 8 * channels);
  return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(align * rate) + Le16(align) + Le16(bits) + extra);
}

inline std::string Samples(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t s : samples) bytes += Le16(std::uint16_t(s));
  return bytes;
}

inline std::string Data(const std::vector<std::int16_t>& samples) { return Chunk("data", Samples(samples)); }

inline std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// A canonical 16-bit 44100 Hz file.
inline std::string Wav(int channels, const std::vector<std::int16_t>& samples) {
  return Riff(Fmt(std::uint16_t(channels)) + Data(samples));
}

// A ramp of distinct values, `count` samples.
inline std::vector<std::int16_t> Ramp(std::size_t count, int start = 1, int step = 3) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = std::int16_t((start + int(i) * step) % 30000);
  return samples;
}

// Files a user can meet that once cost memory or showed a wrong length.
//
// A PCM file of 4 KB declaring 1,000,000,000 Hz (its byte rate agrees).
inline std::string HugeRateWav() { return Riff(Fmt(2, 1000000000) + Data(Ramp(1024))); }

// An extensible-format file (40-byte fmt chunk, PCM sub-format) declaring
// 0xFFFFFFFF Hz and as many bytes per second: 468 bytes.
inline std::string ExtensibleHugeRateWav() {
  // The PCM sub-format identifier.
  const std::string guid = Le16(1) + Le32(0) + Le16(0x0010) + Le16(0x0080) + Le16(0xAA00) + Le16(0x3800) + Le16(0x719B);
  const std::string fmt = Le16(0xFFFE) + Le16(2) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(4) + Le16(16) + Le16(22) +
                          Le16(16) + Le32(3) + guid;
  return Riff(Chunk("fmt ", fmt) + Data(Ramp(200)));
}

// As a writer that streams to a pipe leaves it: RIFF and data sizes
// 0xFFFFFFFF, 4410 stereo frames (0.1 s) there.
inline std::string StreamingSizesWav() {
  return "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + Fmt(2) + "data" + Le32(0xFFFFFFFF) + Samples(Ramp(2 * 4410));
}

// A mono data chunk that claims 44100 frames (1 s) and holds 22050.
inline std::string DataBeyondTheEndWav() { return Riff(Fmt(1) + "data" + Le32(2 * 44100) + Samples(Ramp(22050))); }

// A fresh folder under /tmp, removed with its content at the end.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/ruvowf-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace wavefixtures
