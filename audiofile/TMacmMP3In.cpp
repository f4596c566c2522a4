#include "TMacmMP3In.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "ChunkLayout.h"
#include "FileErrorKinds.h"
#include "FileErrors.h"
#include "FormatLimits.h"
#include "RiffChunks.h"
#include "StreamHeaderSource.h"
#include "WaveHeaderReader.h"

namespace {

std::string UpperExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  for (char& ch : extension) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return extension;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

TMacmMP3In::TMacmMP3In() = default;

TMacmMP3In::~TMacmMP3In() { Close(); }

void TMacmMP3In::SetFileName(const std::string& name) {
  Close();
  fileName_ = name;
}

void TMacmMP3In::SetOutChannels(wIoChannels channels) {
  Close();
  outChannels_ = channels;
}

void TMacmMP3In::SetOutSamplesPerSec(std::uint32_t rate) {
  Close();
  outSamplesPerSec_ = rate;
}

void TMacmMP3In::SetOutBitsPerSample(std::uint32_t bits) {
  Close();
  outBitsPerSample_ = bits;
}

void TMacmMP3In::Close() {
  Mp3.buffClose();
  Mp3.close();
  decoded_.Close();
  stream_.reset();
}

void TMacmMP3In::SetStopFlag(const std::atomic<bool>* stop) {
  stop_ = stop;
  if (stream_) stream_->SetStopFlag(stop);
}

bool TMacmMP3In::OpenSource() {
  if (stream_) return true;
  if (!FileExists(fileName_)) return false;
  stream_ = std::make_unique<FileStream>(fileName_);
  stream_->SetStopFlag(stop_);
  missing_.reset();
  announcedFrames_ = -1;
  try {
    const std::string extension = UpperExtension(fileName_);
    const Layout layout = extension == ".MP3" ? Layout::Mp3 : SniffLayout();
    if (extension == ".MP3") {
      FindMp3Start();
    } else if (layout == Layout::Wav || (extension == ".WAV" && layout != Layout::Rf64)) {
      ReadWavHeaderOrDecode();
    } else if (const std::optional<std::string> refusal = OpenDecoded(); !refusal) {
      FindMp3Start();
    } else if (!refusal->empty()) {
      // The decoder's own reason, which no kind of ours names.
      errno = 0;
      throw EReadError(FileErrorMessage(fileName_, *refusal));
    }
  } catch (...) {
    Close();
    throw;
  }
  return true;
}

TMacmMP3In::Layout TMacmMP3In::SniffLayout() {
  std::uint8_t head[12] = {};
  stream_->Seek(0);
  if (stream_->Read(head, sizeof head) != sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0) return Layout::Mp3;
  if (std::memcmp(head, "RIFF", 4) == 0) return Layout::Wav;
  return std::memcmp(head, "RF64", 4) == 0 ? Layout::Rf64 : Layout::Mp3;
}

void TMacmMP3In::ReadWavHeaderOrDecode() {
  try {
    ReadWavHeader();
  } catch (const EReadError&) {
    // The WAV path refuses the file: libsndfile may read it, or else the
    // WAV path's error stands.
    const std::optional<std::string> refusal = OpenDecoded();
    if (!refusal || !refusal->empty()) throw;
  }
}

std::optional<std::string> TMacmMP3In::OpenDecoded() {
  if (!SndfileDecoder::Recognises(*stream_)) return std::nullopt;
  // Walked before the library reads the file: its reads then start where
  // it left the stream.
  const ChunkFit chunks = CheckChunks(*stream_);
  std::string refusal = decoded_.Open(*stream_);
  if (!refusal.empty()) return refusal;
  const SndfileDecoder::SoundFormat& f = decoded_.Format();
  const auto channels = static_cast<std::uint16_t>(f.Channels);
  WaveFormat shown;
  std::uint32_t sampleBytes = 2;
  if (f.Kind == SndfileDecoder::SampleKind::Integer && f.Frames >= 0) {
    // Shown like a PCM WAV file, with its count and time.
    shown = PcmFormat(channels, f.SamplesPerSec, static_cast<std::uint16_t>(f.BitsPerSample));
    sampleBytes = static_cast<std::uint32_t>(f.BitsPerSample / 8);
  } else if (f.Kind == SndfileDecoder::SampleKind::Float) {
    shown = PcmFormat(channels, f.SamplesPerSec, static_cast<std::uint16_t>(f.BitsPerSample));
    shown.FormatTag = kFormatIeeeFloat;
    sampleBytes = static_cast<std::uint32_t>(f.BitsPerSample / 8);
  } else {
    shown.Channels = channels;
    shown.SamplesPerSec = f.SamplesPerSec;
  }
  decodedFormat_ = {};
  decodedFormat_.SetFormat(shown);
  Mp3.SourceFormat = {};
  Mp3.SourceFormat.SetFormat(PcmFormat(channels, f.SamplesPerSec, 16));
  kind_ = SourceKind::Decoded;
  decodedFrameBytes_ = sampleBytes * channels;
  decodedFrames_ = 0;
  DataSize = 0;
  DataStart = 0;
  DataEnd = f.Frames >= 0 ? f.Frames * decodedFrameBytes_ : 0;
  announcedFrames_ = f.Frames;
  // The library counts the frames a cut file still holds; what its header
  // announced beyond the end is a WAV file's missing data, and frames an
  // AIFF file should have had.
  const std::int64_t beyondEnd = chunks.SoundEnd - stream_->Size();
  if (beyondEnd > 0 && chunks.IsWave) {
    const auto bytes = static_cast<std::uint64_t>(beyondEnd);
    missing_ = MissingData{bytes, chunks.BytesPerSecond > 0 ? static_cast<double>(bytes) / chunks.BytesPerSecond : 0};
  } else if (beyondEnd > 0 && f.Frames >= 0) {
    // The frame the cut went through counts as missing, not as there.
    announcedFrames_ = f.Frames + (beyondEnd + decodedFrameBytes_ - 1) / decodedFrameBytes_;
  }
  return refusal;
}

const FormatRecord& TMacmMP3In::ShownFormat() const {
  return kind_ == SourceKind::Decoded ? decodedFormat_ : Mp3.SourceFormat;
}

void TMacmMP3In::ReadWavHeader() {
  errno = 0;
  kind_ = SourceKind::Wave;
  Mp3.SourceFormat = {};
  stream_->Seek(0);
  StreamHeaderSource source(*stream_, fileName_);
  WaveHeaderReader header(source);
  header.ReadForm();
  // Extended formats keep their first extra bytes.
  header.ReadFormatChunk(Mp3.SourceFormat.Bytes);
  header.SkipRestOfFormat();
  header.WalkToData();
  const WaveHeaderLayout& layout = header.Layout();
  DataSize = layout.DataSize;

  WaveFormat f = Mp3.SourceFormat.Format();
  bool supported = (f.BitsPerSample == 8 || f.BitsPerSample == 16) && (f.Channels == 1 || f.Channels == 2);
  if (supported && f.FormatTag == kFormatPcm) {
    supported = f.BlockAlign == f.BitsPerSample / 8 * f.Channels && f.AvgBytesPerSec == f.BlockAlign * f.SamplesPerSec;
    if (supported) {
      Mp3.SourceFormat = {};
      Mp3.SourceFormat.SetFormat(PcmFormat(f.Channels, f.SamplesPerSec, f.BitsPerSample));
    }
  }
  if (!supported) RaiseFileError(fileName_, FileErrorKind::FormatNotConverted);
  // The rate and the byte rate size the conversion's buffers: beyond the
  // readable range they are refused before anything is sized from them.
  if (!IsReadableRate(f.SamplesPerSec)) {
    RaiseFileError(fileName_, FileErrorKind::RateNotSupported, f.SamplesPerSec);
  }
  if (f.AvgBytesPerSec > kMaxBytesPerSec) {
    RaiseFileError(fileName_, FileErrorKind::ByteRateNotSupported, f.AvgBytesPerSec);
  }
  DataStart = layout.DataOffset;
  // A size beyond the file's end (a writer that streamed and never came
  // back to patch it, or a cut file) is read as the bytes there are.
  const auto there = static_cast<std::uint64_t>(std::max<std::int64_t>(stream_->Size() - DataStart, 0));
  if (DataSize > there && !IsUnknownDataSize(DataSize, layout.Large)) {
    const std::uint64_t bytes = DataSize - there;
    missing_ = MissingData{bytes, f.AvgBytesPerSec > 0 ? static_cast<double>(bytes) / f.AvgBytesPerSec : 0};
  }
  DataSize = std::min(DataSize, there);
  DataEnd = DataStart + static_cast<std::int64_t>(DataSize);
}

void TMacmMP3In::FindMp3Start() {
  kind_ = SourceKind::Mp3;
  stream_->Seek(0);
  Mp3FrameHeader header;
  bool found = false;
  try {
    found = FindFirstFrame(*stream_, header);
  } catch (const StreamReadError& e) {
    errno = 0;
    throw EReadError(e.what());
  }
  errno = 0;
  if (!found) RaiseFileError(fileName_, FileErrorKind::NoMp3Frame);
  Mp3.SetMp3Format(header);
  std::memcpy(firstHeader_, header.Bytes, sizeof firstHeader_);
  DataStart = stream_->Position();
  DataSize = 0;
  DataEnd = stream_->Size();
}

int TMacmMP3In::SourceFormatTag() {
  OpenSource();
  return ShownFormat().Format().FormatTag;
}

int TMacmMP3In::SourceBitsPerSample() {
  OpenSource();
  return ShownFormat().Format().BitsPerSample;
}

int TMacmMP3In::SourceSamplesPerSec() {
  OpenSource();
  return static_cast<int>(ShownFormat().Format().SamplesPerSec);
}

wIoChannels TMacmMP3In::SourceChannels() {
  OpenSource();
  const int channels = ShownFormat().Format().Channels;
  return channels == 1 ? wioMono : channels == 2 ? wioStereo : wioChannelsErr;
}

std::int64_t TMacmMP3In::DataLength() { return DataEnd - DataStart; }

std::int64_t TMacmMP3In::SourcePosition() const {
  // A decoded file's position counts the frames decoded, at the width its
  // length is counted in.
  if (kind_ == SourceKind::Decoded) return std::min(decodedFrames_ * decodedFrameBytes_, DataEnd);
  return stream_->Position();
}

std::int64_t TMacmMP3In::DataPosition() {
  if (!stream_ || !Mp3.IsOpen) return -1;
  return SourcePosition() - DataStart;
}

int TMacmMP3In::Progress() {
  const std::int64_t length = DataEnd - DataStart;
  if (length < 200 || !stream_) return 0;
  return static_cast<int>(std::clamp<std::int64_t>((SourcePosition() - DataStart) / (length / 100), 0, INT_MAX));
}

bool TMacmMP3In::Restart() {
  AtEnd = false;
  failed_ = false;
  earlyEnd_.reset();
  Mp3.close();
  Consumed = INT32_MAX;  // nothing converted counts as available
  Close();
  if (!OpenSource()) return false;
  const auto channels = static_cast<std::uint16_t>(outChannels_);
  const auto bits = static_cast<std::uint16_t>(outBitsPerSample_ & 0xFFFF);
  Mp3.TargetFormat = PcmFormat(channels, outSamplesPerSec_, bits);
  Mp3.open();
  if (!Mp3.IsOpen) return false;
  // Steps without their buffers could only fail.
  if (Mp3.buffOpen(outBufSize) != 0) {
    Mp3.close();
    return false;
  }
  // No conversion step yet: the source buffer holds no data, and an empty
  // step would end the stream.
  DrainPending = true;
  headerPending_ = kind_ == SourceKind::Mp3;
  // A decoded file was opened anew above and stands at its first frame.
  if (kind_ != SourceKind::Decoded) stream_->Seek(DataStart);
  decodedFrames_ = 0;
  return true;
}

bool TMacmMP3In::Refill() {
  Consumed = 0;
  // Output that did not fit the last step's buffer goes first; reading on
  // meanwhile would let it pile up without bound, for example when the
  // first frame announced a rate far below the stream's.
  if (Mp3.HasWaitingOutput()) return !Step(Mp3.convertWaiting());
  std::size_t got = 0;
  std::size_t prefix = 0;
  if (kind_ == SourceKind::Decoded) {
    got = ReadDecoded();
    if (failed_) return true;
  } else if (const std::int64_t remaining = DataEnd - stream_->Position(); remaining > 0) {
    if (headerPending_ && Mp3.SourceSize > sizeof firstHeader_) {
      std::memcpy(Mp3.SourceBuffer(), firstHeader_, sizeof firstHeader_);
      prefix = sizeof firstHeader_;
    }
    headerPending_ = false;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, Mp3.SourceSize - prefix));
    got = stream_->Read(Mp3.SourceBuffer() + prefix, want);
  }
  if (got == 0) {
    // The data region is read (or the file ended early): empty steps let
    // the stages give out what they hold, until nothing more comes.
    if (!DrainPending) return true;
    Mp3.SetSourceLength(0);
    if (!Step(Mp3.convert())) return true;
    DrainPending = Mp3.ConvertedLength() > 0;
    return false;
  }
  Mp3.SetSourceLength(static_cast<std::uint32_t>(prefix + got));
  return !Step(Mp3.convert());
}

std::size_t TMacmMP3In::ReadDecoded() {
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(decoded_.Format().Channels);
  const std::size_t frames = decoded_.ReadPcm16(Mp3.SourceBuffer(), Mp3.SourceSize / frameBytes);
  decodedFrames_ += static_cast<std::int64_t>(frames);
  if (frames == 0 && !decoded_.DecodingError().empty()) {
    // Damaged data ends the sound like a failed step: the user is told,
    // and what the stages still hold is dropped with the rest.
    if (Mp3.OnReport) Mp3.OnReport("Decoding", fileName_ + " is damaged: " + decoded_.DecodingError());
    Step(kConversionError);
  } else if (frames == 0 && (decodedFrames_ < announcedFrames_ || (decoded_.Format().Ogg && announcedFrames_ < 0))) {
    earlyEnd_ = EarlyEnd{decodedFrames_, announcedFrames_, decoded_.Format().SamplesPerSec};
  }
  return frames * frameBytes;
}

bool TMacmMP3In::Step(int result) {
  if (result == 0) return true;
  // The stage has told the user; what it would give now cannot be trusted.
  failed_ = true;
  DrainPending = false;
  return false;
}

std::size_t TMacmMP3In::ReadBytes(std::size_t count, std::uint8_t* destination) {
  if (AtEnd || !stream_ || !Mp3.IsOpen) return 0;
  std::size_t total = 0;
  for (;;) {
    const std::int64_t available = std::int64_t{Mp3.ConvertedLength()} - Consumed;
    if (available > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(count)));
      std::memcpy(destination, Mp3.OutputBuffer() + Consumed, n);
      destination += n;
      total += n;
      count -= n;
      Consumed += static_cast<std::int32_t>(n);
    }
    if (count == 0) return total;
    if (Refill()) {
      AtEnd = true;
      return total;
    }
  }
}

int TMacmMP3In::ReadSamples(std::int16_t* buffer, int lastIndex) {
  const std::size_t samples = static_cast<std::size_t>(std::max(lastIndex, -1) + 1);
  const std::size_t got = ReadBytes(2 * samples, reinterpret_cast<std::uint8_t*>(buffer));
  std::fill(buffer + got / 2, buffer + samples, std::int16_t{0});
  const std::size_t channels = std::max<std::size_t>(1, static_cast<std::size_t>(outChannels_));
  return static_cast<int>(got / (2 * channels));
}
