#include "SndfileDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "ChunkLayout.h"
#include "FormatLimits.h"
#include "SampleNarrowing.h"

namespace {

// A count beyond this (more than 290 days at 44100 Hz) is no length any
// file has; it stands for "unknown" (the library says so with the largest
// count) and would overflow the byte counts derived from it.
constexpr std::int64_t kMaxKnownFrames = std::int64_t{1} << 40;

bool HasId(const std::uint8_t* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

// The containers handed to the library.
bool IsServedContainer(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
      return true;
    default:
      return false;
  }
}

struct SampleCoding {
  SndfileDecoder::SampleKind kind;
  int bits;
};

SampleCoding CodingOf(int format) {
  using Kind = SndfileDecoder::SampleKind;
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return {Kind::Integer, 8};
    case SF_FORMAT_PCM_16:
      return {Kind::Integer, 16};
    case SF_FORMAT_PCM_24:
      return {Kind::Integer, 24};
    case SF_FORMAT_PCM_32:
      return {Kind::Integer, 32};
    case SF_FORMAT_FLOAT:
      return {Kind::Float, 32};
    case SF_FORMAT_DOUBLE:
      return {Kind::Float, 64};
    default:
      return {Kind::Coded, 0};
  }
}

SndfileDecoder::SoundFormat FormatOf(const SF_INFO& info) {
  const SampleCoding coding = CodingOf(info.format);
  SndfileDecoder::SoundFormat format;
  format.Channels = info.channels;
  format.SamplesPerSec = static_cast<std::uint32_t>(info.samplerate);
  format.Kind = coding.kind;
  format.BitsPerSample = coding.bits;
  format.Frames = info.frames >= 0 && info.frames < kMaxKnownFrames ? info.frames : -1;
  format.Ogg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
  return format;
}

// Codings the library decodes to floating point: read as such, they keep
// their full resolution and their overs until the rounding clips them.
bool DecodesToFloat(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      return true;
    default:
      return false;
  }
}

void Store(std::uint8_t* destination, std::int16_t sample) {
  destination[0] = static_cast<std::uint8_t>(sample);
  destination[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
}

}  // namespace

// The library reads the file through these calls. They run inside C code,
// so nothing may be thrown through them: a failure of the system is kept
// and raised once the library has returned.
struct SndfileDecoder::Io {
  ByteStream* stream = nullptr;
  std::exception_ptr failure;

  static Io& Of(void* user) { return *static_cast<Io*>(user); }

  static sf_count_t Length(void* user) { return Of(user).stream->Size(); }

  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    ByteStream& stream = *Of(user).stream;
    const sf_count_t base = whence == SEEK_CUR ? stream.Position() : whence == SEEK_END ? stream.Size() : 0;
    sf_count_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || !stream.Seek(target)) return -1;
    return target;
  }

  static sf_count_t Read(void* destination, sf_count_t count, void* user) {
    Io& io = Of(user);
    if (count <= 0 || io.failure) return 0;
    try {
      return static_cast<sf_count_t>(io.stream->Read(destination, static_cast<std::size_t>(count)));
    } catch (...) {
      io.failure = std::current_exception();
      return 0;
    }
  }

  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

  static sf_count_t Tell(void* user) { return Of(user).stream->Position(); }
};

bool SndfileDecoder::Recognises(ByteStream& stream) {
  std::uint8_t head[12] = {};
  stream.Seek(0);
  if (stream.Read(head, sizeof head) < 4) return false;
  if (HasId(head, "fLaC") || HasId(head, "OggS")) return true;
  if ((HasId(head, "RIFF") || HasId(head, "RF64")) && HasId(head + 8, "WAVE")) return true;
  if (HasId(head, "FORM") && (HasId(head + 8, "AIFF") || HasId(head + 8, "AIFC"))) return true;
  // An ID3v2 tag in front of a FLAC stream: its size is stored 7 bits a
  // byte, and a footer flag adds 10 bytes.
  if (std::memcmp(head, "ID3", 3) == 0 && (head[6] | head[7] | head[8] | head[9]) < 0x80) {
    const std::int64_t size = std::int64_t{head[6]} << 21 | head[7] << 14 | head[8] << 7 | head[9];
    const std::int64_t flacStart = 10 + size + ((head[5] & 0x10) ? 10 : 0);
    std::uint8_t marker[4] = {};
    return stream.Seek(flacStart) && stream.Read(marker, sizeof marker) == sizeof marker && HasId(marker, "fLaC");
  }
  return false;
}

SndfileDecoder::SndfileDecoder() = default;

SndfileDecoder::~SndfileDecoder() { Close(); }

void SndfileDecoder::StopReadingAhead() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SndfileDecoder::Close() {
  StopReadingAhead();
  if (file_) sf_close(file_);
  file_ = nullptr;
  io_.reset();
  format_ = {};
  ints_ = {};
  doubles_ = {};
  libraryError_.clear();
  for (Slot& slot : slots_) slot = {};
  readIndex_ = 0;
  filled_ = 0;
  decodingEnded_ = false;
  stopping_ = false;
  systemFailure_ = nullptr;
  readOffset_ = 0;
  decodingError_.clear();
  ended_ = false;
}

void SndfileDecoder::RaiseIfTheSystemFailed() {
  if (io_->failure) std::rethrow_exception(std::exchange(io_->failure, nullptr));
}

std::string SndfileDecoder::Open(ByteStream& stream) {
  Close();
  if (!ChunksFitTheFile(stream)) return "chunk sizes that do not fit the file";
  io_ = std::make_unique<Io>();
  io_->stream = &stream;
  stream.Seek(0);
  static SF_VIRTUAL_IO calls = {&Io::Length, &Io::Seek, &Io::Read, &Io::Write, &Io::Tell};
  SF_INFO info{};
  file_ = sf_open_virtual(&calls, SFM_READ, &info, io_.get());
  if (io_->failure) {
    const std::exception_ptr failure = io_->failure;
    Close();
    std::rethrow_exception(failure);
  }
  if (!file_) {
    io_.reset();
    return sf_strerror(nullptr);
  }
  std::string refusal;
  if (!IsServedContainer(info.format)) {
    refusal = "format not supported";
  } else if (info.channels != 1 && info.channels != 2) {
    refusal = std::to_string(info.channels) + " channels not supported (1 or 2)";
  } else if (info.samplerate < 0 || !IsReadableRate(static_cast<std::uint32_t>(info.samplerate))) {
    refusal = UnsupportedRateText(static_cast<std::uint32_t>(info.samplerate));
  }
  if (!refusal.empty()) {
    Close();
    return refusal;
  }
  format_ = FormatOf(info);
  readsFloat_ = DecodesToFloat(info.format);
  const std::size_t samples = kBlockFrames * static_cast<std::size_t>(info.channels);
  if (readsFloat_) {
    doubles_.assign(samples, 0.0);
  } else {
    ints_.assign(samples, 0);
  }
  for (Slot& slot : slots_) slot.bytes.assign(samples * 2, 0);
  return {};
}

std::size_t SndfileDecoder::ReadLibraryBlock(std::size_t frames) {
  const auto wanted = static_cast<sf_count_t>(std::min(frames, kBlockFrames));
  const sf_count_t got =
      readsFloat_ ? sf_readf_double(file_, doubles_.data(), wanted) : sf_readf_int(file_, ints_.data(), wanted);
  RaiseIfTheSystemFailed();
  // The library clears its error at every call, so a short read is where
  // it must be asked. Damaged data stops it before the file's end; a file
  // cut short stops it at the end, and what it held has been read.
  if (got < wanted && libraryError_.empty() && sf_error(file_) != SF_ERR_NO_ERROR &&
      io_->stream->Position() < io_->stream->Size()) {
    libraryError_ = sf_strerror(file_);
  }
  return static_cast<std::size_t>(std::clamp<sf_count_t>(got, 0, wanted));
}

// Fills a whole block unless the data ends first.
std::size_t SndfileDecoder::DecodeBlock(std::uint8_t* destination) {
  const auto channels = static_cast<std::size_t>(format_.Channels);
  std::size_t done = 0;
  while (done < kBlockFrames) {
    const std::size_t got = ReadLibraryBlock(kBlockFrames - done);
    if (got == 0) break;
    std::uint8_t* out = destination + done * channels * 2;
    const std::size_t samples = got * channels;
    if (readsFloat_) {
      for (std::size_t i = 0; i < samples; ++i) Store(out + 2 * i, FloatToInt16(doubles_[i]));
    } else {
      for (std::size_t i = 0; i < samples; ++i) Store(out + 2 * i, Int32ToInt16(ints_[i]));
    }
    done += got;
    // Past damaged data some decoders find their way again; the sound ends
    // at the damage all the same, wherever the reads fall.
    if (!libraryError_.empty()) break;
  }
  return done;
}

// The reading-ahead thread: decodes into free slots until the data ends,
// the system fails a read, or the decoder closes.
void SndfileDecoder::ReadAhead() {
  std::size_t writeIndex = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || filled_ < kSlots; });
      if (stopping_) return;
      writeIndex = (readIndex_ + filled_) % kSlots;
    }
    // A free slot is the caller's no more until it is counted as filled.
    Slot& slot = slots_[writeIndex];
    std::exception_ptr failure;
    try {
      slot.frames = DecodeBlock(slot.bytes.data());
    } catch (...) {
      failure = std::current_exception();
      slot.frames = 0;
    }
    // A block short of full is the end as well: some decoders give nothing
    // once and then more, past damaged data, and the end of the data must
    // stay the end.
    const bool last = slot.frames < kBlockFrames || failure;
    {
      const std::lock_guard lock(mutex_);
      if (slot.frames > 0) ++filled_;
      if (last) {
        decodingEnded_ = true;
        systemFailure_ = failure;
      }
    }
    changed_.notify_all();
    if (last) return;
  }
}

void SndfileDecoder::FinishAtTheEnd(std::unique_lock<std::mutex>& lock) {
  ended_ = true;
  decodingError_ = libraryError_;
  const std::exception_ptr failure = std::exchange(systemFailure_, nullptr);
  lock.unlock();
  worker_.join();
  if (failure) {
    Close();
    std::rethrow_exception(failure);
  }
}

std::size_t SndfileDecoder::ReadPcm16(std::uint8_t* destination, std::size_t frames) {
  if (!file_ || ended_) return 0;
  if (!worker_.joinable()) worker_ = std::thread(&SndfileDecoder::ReadAhead, this);
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(format_.Channels);
  std::size_t done = 0;
  while (done < frames) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return filled_ > 0 || decodingEnded_; });
    if (filled_ == 0) {
      // What came before a failure of the system is given first.
      if (done > 0 && systemFailure_) break;
      FinishAtTheEnd(lock);
      break;
    }
    const Slot& slot = slots_[readIndex_];
    lock.unlock();
    const std::size_t taken = std::min(slot.frames - readOffset_, frames - done);
    std::memcpy(destination + done * frameBytes, slot.bytes.data() + readOffset_ * frameBytes, taken * frameBytes);
    done += taken;
    readOffset_ += taken;
    if (readOffset_ == slot.frames) {
      readOffset_ = 0;
      lock.lock();
      readIndex_ = (readIndex_ + 1) % kSlots;
      --filled_;
      lock.unlock();
      changed_.notify_all();
    }
  }
  return done;
}
