// The conversion layer's driver for the sound files the WAV and MP3 paths do
// not serve: WAV with 24 or 32-bit integer or 32/64-bit floating-point
// samples (plain, extensible or broadcast), RF64, AIFF, FLAC, Ogg Vorbis and
// Opus. It decodes through libsndfile to 16-bit samples at the file's own
// rate and channel count; the PCM driver behind it converts them to the
// output format.
//
// libsndfile parses the container itself and must move about the file
// (chunks after the data, the last Ogg page for the length), so the driver
// reads the whole file through a ByteStream instead of taking the data in
// blocks. Only files whose first bytes name one of the containers above are
// handed to the library, so that MP3 streams keep their own decoder, and of
// WAV, RF64 and AIFF only those whose chunks fit the file (ChunkLayout.h).
//
// Limits: one or two channels, rates within the readable range; the memory
// the driver itself takes is fixed at opening (a few blocks of 4096 frames).
//
// Decoding is most of what a FLAC or Ogg file costs, so from the first read
// on it runs a few blocks ahead on a thread of its own, while the caller
// filters and writes what came before. The library's handle belongs to that
// thread until the end of the data or Close().
// Samples wider than 16 bits and floating-point samples are rounded to the
// nearest 16-bit value and clipped, without dither (SampleNarrowing.h).
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"

struct sf_private_tag;

class SndfileDecoder {
 public:
  enum class SampleKind {
    Integer,  // PCM of 8 to 32 bits, FLAC
    Float,    // 32 or 64-bit floating point
    Coded,    // Vorbis, Opus, ADPCM and other compressed codings
  };

  struct SoundFormat {
    int Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    SampleKind Kind = SampleKind::Coded;
    int BitsPerSample = 0;     // the width of integer and float samples; 0 for coded ones
    std::int64_t Frames = -1;  // -1 when the file does not tell its length
    // An Ogg stream (Vorbis, Opus): its length is the end position of its
    // last page, which every stream has, so one whose length is not told
    // was damaged where it ends.
    bool Ogg = false;
  };

  // Whether the file's first bytes name a container served here: RIFF or
  // RF64 WAVE, AIFF or AIFF-C, FLAC (also behind an ID3 tag) or Ogg. Moves
  // the stream's position.
  static bool Recognises(ByteStream& stream);

  SndfileDecoder();
  ~SndfileDecoder();
  SndfileDecoder(const SndfileDecoder&) = delete;
  SndfileDecoder& operator=(const SndfileDecoder&) = delete;

  // Opens the file `stream` holds, from its start; the stream must outlive
  // the decoder. Returns an empty text when the file is open, else why it
  // is not: the library's text, or the channel count or rate not served.
  // A failure of the system while the file is read raises the stream's own
  // error.
  std::string Open(ByteStream& stream);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // The format of the open file.
  const SoundFormat& Format() const { return format_; }

  // Decodes up to `frames` frames into `destination` as 16-bit
  // little-endian samples, channels interleaved (frames x channels x 2
  // bytes). Fewer frames come only at the end of the data; 0 after it.
  // Raises the stream's error when the system fails a read.
  std::size_t ReadPcm16(std::uint8_t* destination, std::size_t frames);

  // The library's text for damaged data that ended the decoding before the
  // file's end, known once ReadPcm16 has come to the end of the data; empty
  // while the data is sound. Data that stops because the file itself ends
  // early is read as far as it goes, without an error.
  const std::string& DecodingError() const { return decodingError_; }

 private:
  struct Io;
  static constexpr std::size_t kBlockFrames = 4096;
  static constexpr std::size_t kSlots = 4;

  // A block decoded ahead: 16-bit samples, channels interleaved.
  struct Slot {
    std::vector<std::uint8_t> bytes;
    std::size_t frames = 0;
  };

  void StopReadingAhead();
  void ReadAhead();
  std::size_t DecodeBlock(std::uint8_t* destination);
  std::size_t ReadLibraryBlock(std::size_t frames);
  void RaiseIfTheSystemFailed();
  void FinishAtTheEnd(std::unique_lock<std::mutex>& lock);

  std::unique_ptr<Io> io_;
  sf_private_tag* file_ = nullptr;
  SoundFormat format_;
  bool readsFloat_ = false;

  // Touched by the reading-ahead thread alone while it runs.
  std::vector<std::int32_t> ints_;
  std::vector<double> doubles_;
  std::string libraryError_;

  // Shared between the two threads, under mutex_: slots_[readIndex_] and
  // the filled_ slots after it hold decoded blocks.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Slot, kSlots> slots_;
  std::size_t readIndex_ = 0;
  std::size_t filled_ = 0;
  bool decodingEnded_ = false;
  bool stopping_ = false;
  std::exception_ptr systemFailure_;

  // The caller's side.
  std::thread worker_;
  std::size_t readOffset_ = 0;  // frames already taken from slots_[readIndex_]
  std::string decodingError_;
  bool ended_ = false;
};
