// Finding and parsing MPEG audio Layer III frame headers.
#pragma once

#include <cstdint>

#include "ByteStream.h"
#include "WaveFormat.h"

// The fields of a 4-byte frame header, most significant first.
struct Mp3FrameHeader {
  std::int32_t Sync = 0;        // the 11 bits all set
  std::int32_t Version = 0;     // 1 = MPEG-1, 0 = MPEG-2 lower sampling frequencies
  std::int32_t HalfRates = 0;   // 1 = MPEG 2.5: MPEG-2 at half its sample rates
  std::int32_t Layer = 0;       // 1 = Layer III
  std::int32_t Protection = 0;  // 0 = a 16-bit CRC follows the header
  std::int32_t BitRateIndex = 0;
  std::int32_t SampleRateIndex = 0;
  std::int32_t Padding = 0;
  std::int32_t Private = 0;
  std::int32_t Mode = 0;  // 3 = single channel
  std::int32_t ModeExtension = 0;
  std::int32_t Copyright = 0;
  std::int32_t Original = 0;
  std::int32_t Emphasis = 0;
  std::uint8_t Bytes[4] = {};  // the header as it stood in the file
  // A free-format stream (bit rate index 0) tells its frame length only by
  // where the next frame starts: the length without padding, set by the
  // frame search.
  std::int32_t FreeFrameLength = 0;

  bool IsFreeFormat() const { return BitRateIndex == 0; }
  // kbit/s; for free format the rate its frame length gives, rounded down.
  std::int32_t BitRate() const;
  std::int32_t SampleRate() const;
  std::int32_t ChannelCount() const;
  std::int32_t AvgBytesPerSec() const;
  // The length recorded in the source format (144000 x bit rate / rate for
  // both versions, plus padding, plus 2 with a CRC).
  std::int32_t RecordedFrameLength() const;
  // The distance to the next frame as the MPEG standards define it.
  std::int32_t FrameDistance() const;
  std::int32_t SamplesPerFrame() const;
};

// True when `word` is a Layer III header of MPEG-1, MPEG-2 or MPEG 2.5
// (11 sync bits, then the version: 11, 10 or 00; 01 is reserved) with a bit
// rate and a sample rate that have table entries; fills `header` then. With `allowFreeFormat`, a
// header of bit rate index 0 counts too (its frame length is not known).
bool ParseFrameHeader(std::uint32_t word, Mp3FrameHeader& header, bool allowFreeFormat = false);

// How far the frame search looks past the ID3v2 tags at the start. An
// encoder writes the first frame right after the tags, however large they
// are (they are skipped by their size, not searched), and taggers leave at
// most a few kilobytes of padding there; a megabyte without two frames in a
// row is no MP3 stream, and searching it takes a few milliseconds.
inline constexpr std::int64_t kFrameSearchBytes = 1 << 20;

// Searches from the stream's position, after the ID3v2 tags that start
// there, for the first frame header whose frame is followed by a header that
// agrees with it (same version, layer, sample rate and channel count), and
// by a third where the stream holds one (same version, MPEG 2.5 included):
// one sync-like word is no evidence of
// an MP3 stream. A free-format header counts when the same header follows
// within the longest free-format frame; its length is then the distance. The
// search gives up kFrameSearchBytes past the tags. On success the stream
// stands right after the header's 4 bytes. A stream too short for the first
// 4 bytes raises StreamReadError.
bool FindFirstFrame(ByteStream& stream, Mp3FrameHeader& header);

// The bytes an ID3v2 tag at the stream's position occupies (0 when there is
// none). The stream position is left where it was.
std::int64_t Id3v2TagSize(ByteStream& stream);

// The 30-byte MPEG Layer III source format record of a first frame.
FormatRecord Mp3SourceFormat(const Mp3FrameHeader& header);
