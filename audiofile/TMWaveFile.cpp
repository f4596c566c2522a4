#include "TMWaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "FileErrors.h"
#include "RiffChunks.h"
#include "WaveHeaderReader.h"
#include "WaveHeaderSource.h"

static_assert(std::endian::native == std::endian::little, "samples are moved to and from the file unchanged");

namespace {

// Offsets of the canonical header's fields.
constexpr int kRiffId = 0;
constexpr int kRiffSize = 4;
constexpr int kWaveId = 8;
constexpr int kFmtId = 12;
constexpr int kFmtSize = 16;
constexpr int kFormatTag = 20;
constexpr int kChannels = 22;
constexpr int kSamplesPerSec = 24;
constexpr int kAvgBytesPerSec = 28;
constexpr int kBlockAlign = 32;
constexpr int kBitsPerSample = 34;
constexpr int kDataId = 36;
constexpr int kDataSize = 40;
constexpr std::uint32_t kFmtBytes = 16;

}  // namespace

TMWaveFile::TMWaveFile() {
  SetField16(kChannels, 2);
  SetField32(kSamplesPerSec, 44100);
  SetField16(kBitsPerSample, 16);
  DeriveFormat();
}

TMWaveFile::~TMWaveFile() {
  try {
    Close();
  } catch (const EFilerError&) {
    // Nobody is left to tell; callers that care close explicitly.
  }
}

void TMWaveFile::SetFileName(const std::string& name) {
  try {
    Close();
  } catch (...) {
    fileName_ = name;
    throw;
  }
  fileName_ = name;
}

std::int64_t TMWaveFile::DataLength() { return openMode_ == kReading ? totalFrames_ : -1; }

std::int64_t TMWaveFile::DataPosition() { return openMode_ == kReading ? framesRead_ : -1; }

bool TMWaveFile::Restart() {
  if (openMode_ != kReading) return false;
  if (!HeaderStillHolds()) return false;
  framesRead_ = 0;
  endedEarly_ = false;
  // A pipe cannot seek; its failure must not colour later error messages.
  const int savedErrno = errno;
  ::lseek(handle_.Get(), dataOffset_, SEEK_SET);
  errno = savedErrno;
  return true;
}

bool TMWaveFile::HeaderStillHolds() {
  // A pipe cannot be read twice; its header was read once and stands.
  struct stat info {};
  if (::fstat(handle_.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  // The places the header was read from, read again: a file written over
  // since shows another form, format or data chunk there. A data size that
  // grew is a file still being recorded; the frames opened with stay.
  const std::int64_t frameBytes = totalFrames_ * BlockAlign();
  std::uint8_t form[12];
  std::uint8_t format[kFmtBytes];
  ChunkHeader data;
  std::uint8_t ds64[kDs64Minimum];
  const auto readAt = [&](void* bytes, std::size_t count, std::int64_t offset) {
    return offset >= 0 && ::pread(handle_.Get(), bytes, count, offset) == static_cast<ssize_t>(count);
  };
  const int savedErrno = errno;
  bool holds = info.st_size >= dataOffset_ + frameBytes && readAt(form, sizeof form, 0) &&
               readAt(format, sizeof format, formatOffset_) && readAt(data.bytes, sizeof data.bytes, dataOffset_ - 8) &&
               std::memcmp(form, largeForm_ ? "RF64" : "RIFF", 4) == 0 && std::memcmp(form + 8, "WAVE", 4) == 0 &&
               std::equal(std::begin(format), std::end(format), fileFormat_.begin()) && data.HasId("data");
  std::uint64_t dataSize = data.Size();
  // An RF64 form's ds64 chunk follows the form type at once.
  if (holds && largeForm_ && dataSize == kSizeInDs64) {
    holds = readAt(ds64, sizeof ds64, 20);
    dataSize = ParseDs64(ds64).Data;
  }
  errno = savedErrno;
  return holds && dataSize >= dataSizeAtOpen_;
}

bool TMWaveFile::SeekFrame(std::int64_t frame) {
  if (openMode_ != kReading) return false;
  frame = std::clamp(frame, std::int64_t{0}, totalFrames_);
  const int savedErrno = errno;
  const bool moved = ::lseek(handle_.Get(), dataOffset_ + frame * BlockAlign(), SEEK_SET) >= 0;
  errno = savedErrno;
  if (moved) framesRead_ = frame;
  return moved;
}

std::optional<MissingData> TMWaveFile::DataBeyondEnd() const {
  if (openMode_ != kReading || missingBytes_ == 0) return std::nullopt;
  const auto bytesPerSecond = static_cast<double>(Field32(kAvgBytesPerSec));
  return MissingData{missingBytes_, bytesPerSecond > 0 ? static_cast<double>(missingBytes_) / bytesPerSecond : 0};
}

int TMWaveFile::Progress() {
  if (totalFrames_ < 100) return 0;
  return static_cast<int>(framesRead_ / (totalFrames_ / 100));
}

int TMWaveFile::ReadSamples(std::int16_t* buffer, int lastIndex) {
  return ReadBlock16(buffer, lastIndex, Field16(kChannels) == 2);
}

wIoChannels TMWaveFile::Channels() const {
  const std::uint16_t channels = Field16(kChannels);
  return channels == 1 ? wioMono : channels == 2 ? wioStereo : wioChannelsErr;
}

void TMWaveFile::SetChannels(wIoChannels channels) {
  RejectWhileOpen();
  SetField16(kChannels, channels == wioMono ? 1 : 2);
}

int TMWaveFile::BitsPerSample() const { return Field16(kBitsPerSample); }

void TMWaveFile::SetBitsPerSample(int bits) {
  RejectWhileOpen();
  if (bits == 8 || bits == 16) SetField16(kBitsPerSample, static_cast<std::uint16_t>(bits));
}

int TMWaveFile::SamplesPerSec() const { return static_cast<int>(Field32(kSamplesPerSec)); }

void TMWaveFile::SetSamplesPerSec(int rate) {
  RejectWhileOpen();
  SetField32(kSamplesPerSec, static_cast<std::uint32_t>(rate));
}

void TMWaveFile::Assign(const TMWaveFile& source) {
  SetChannels(source.Channels());
  SetSamplesPerSec(source.SamplesPerSec());
  SetBitsPerSample(source.BitsPerSample());
}

int TMWaveFile::BlockAlign() const { return Field16(kBlockAlign); }

void TMWaveFile::OpenRead() {
  if (openMode_ == kReading) return;
  Close();
  if (!TakeHandle(::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC), kReading)) return;
  ReadWaveHdr();
}

void TMWaveFile::OpenWrite() {
  if (openMode_ == kWriting) return;
  if (openMode_ == kReading) Close();
  DeriveFormat();
  // Read as well: a layout that turns out wrong moves the data in place.
  // Emptied only when it holds something: on ext4 a file truncated when
  // opened has all its data flushed when closed, which costs a conversion
  // a fifth of its time, and a fresh output is empty anyway.
  if (!TakeHandle(::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666), kWriting)) return;
  struct stat opened {};
  if (::fstat(handle_.Get(), &opened) != 0 || (opened.st_size > 0 && ::ftruncate(handle_.Get(), 0) != 0)) {
    // As a failed open: the caller finds the file not open, errno says why.
    const int error = errno;
    handle_.Close();
    openMode_ = kClosed;
    errno = error;
    return;
  }
  largeLayout_ = expectedDataBytes_ > plainDataLimit_;
  writebackFrom_ = 0;
  WriteWaveHdr();
}

bool TMWaveFile::TakeHandle(int fd, std::uint8_t mode) {
  FileDescriptor file(fd);
  if (!file.IsOpen()) return false;
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  handle_ = std::move(file);
  openMode_ = mode;
  return true;
}

void TMWaveFile::Close() {
  if (openMode_ == kReading) {
    handle_.Close();
    openMode_ = kClosed;
  } else if (openMode_ == kWriting) {
    try {
      FitLayoutToData();
      WriteWaveHdr();
    } catch (...) {
      handle_.Close();
      openMode_ = kClosed;
      throw;
    }
    openMode_ = kClosed;
    // The system may report only now that it could not store the data.
    if (!handle_.Close()) RaiseTransferFailure();
  }
}

int TMWaveFile::ReadBlock16(std::int16_t* buffer, int lastIndex, bool stereo) {
  std::int32_t wanted = std::max(lastIndex, -1) + 1;
  if (stereo) wanted /= 2;
  const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(totalFrames_ - framesRead_, wanted));
  framesRead_ += count;
  if (Field16(kBitsPerSample) != 16 || stereo != (Field16(kChannels) == 2)) {
    errno = 0;
    Raise(FileErrorKind::BlockReadNotSixteenBit);
  }
  const int align = Field16(kBlockAlign);
  const long bytes = RawRead(buffer, static_cast<std::size_t>(count) * static_cast<std::size_t>(align));
  if (bytes < 0) RaiseTransferFailure();
  const int frames = static_cast<int>(bytes / align);
  if (frames < count && sizeKnown_) endedEarly_ = true;
  std::fill(buffer + frames * Field16(kChannels), buffer + lastIndex + 1, std::int16_t{0});
  return frames;
}

void TMWaveFile::WriteBlock16(const std::int16_t* buffer, int frames) {
  framesWritten_ += std::max(frames, 0);
  if (Field16(kBitsPerSample) != 16) {
    errno = 0;
    Raise(FileErrorKind::BlockWriteNotSixteenBit);
  }
  RawWrite(buffer, static_cast<std::size_t>(std::max(frames, 0)) * Field16(kChannels) * 2,
           FileErrorKind::DataNotWritten);
  StartWriteback();
}

void TMWaveFile::StartWriteback() {
  // Data bytes, a header's length short of the file's offsets: the range
  // starts a little early, which costs nothing for pages already clean.
  const std::uint64_t written = std::uint64_t{Field16(kBlockAlign)} * static_cast<std::uint64_t>(framesWritten_);
  if (written - writebackFrom_ < kWritebackBytes) return;
  // Only starts the writing; a failure shows in a later write or the close.
  ::sync_file_range(handle_.Get(), static_cast<off_t>(writebackFrom_), static_cast<off_t>(written - writebackFrom_),
                    SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written;
}

// The header reader's source over the open file. The position is counted
// here because a pipe cannot tell it. A move forward that the system
// refuses (on a pipe) raises the step's error. A move back only undoes the
// byte read after an odd-sized chunk and is not checked: on a pipe it fails
// and the walk goes on a byte further.
class TMWaveFile::FileHeaderSource : public WaveHeaderSource {
 public:
  explicit FileHeaderSource(TMWaveFile& file) : file_(file) {}

  void ReadExactly(void* bytes, std::size_t count) override {
    if (!ReadIfThere(bytes, count)) Fail();
  }
  bool ReadIfThere(void* bytes, std::size_t count) override {
    const long got = file_.ReadBytes(bytes, count);
    if (got > 0) position_ += got;
    return got == static_cast<long>(count);
  }
  void Move(std::int64_t count) override {
    if (::lseek(file_.handle_.Get(), count, SEEK_CUR) < 0 && count >= 0) Fail();
    position_ += count;
  }
  std::int64_t Position() const override { return position_; }
  void Begin(FileErrorKind step) override { file_.step_ = step; }
  [[noreturn]] void Fail() override { file_.RaiseStep(); }

 private:
  TMWaveFile& file_;
  std::int64_t position_ = 0;
};

void TMWaveFile::ReadWaveHdr() {
  errno = 0;
  step_ = FileErrorKind::HeaderNotOpen;
  if (openMode_ != kReading) RaiseStep();
  // The file was just opened, so a pipe that cannot seek is still at its start.
  if (::lseek(handle_.Get(), 0, SEEK_SET) < 0) errno = 0;
  FileHeaderSource source(*this);
  WaveHeaderReader header(source);
  header.ReadForm();
  // Checked before it replaces the current format, so a rejected file
  // leaves the object's format as it was.
  std::uint8_t format[kFmtBytes];
  header.ReadFormatChunk(format);

  // The rest of a longer fmt chunk is skipped under the format's step: a
  // pipe, which cannot skip, refuses such a file with it.
  source.Begin(FileErrorKind::FormatNotReadable);
  header.SkipRestOfFormat();
  auto field16 = [&](int offset) {
    return std::uint16_t(format[offset - kFormatTag] | format[offset - kFormatTag + 1] << 8);
  };
  auto field32 = [&](int offset) { return std::uint32_t{field16(offset)} | std::uint32_t{field16(offset + 2)} << 16; };
  const std::uint16_t bits = field16(kBitsPerSample);
  const std::uint16_t channels = field16(kChannels);
  const std::uint32_t blockAlign = field16(kBlockAlign);
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) ||
      blockAlign != std::uint32_t(bits / 8) * channels ||
      field32(kAvgBytesPerSec) != blockAlign * field32(kSamplesPerSec)) {
    RaiseStep();
  }

  header.WalkToData();
  const WaveHeaderLayout& layout = header.Layout();
  std::copy(std::begin(format), std::end(format), headerImage_.begin() + kFormatTag);
  std::copy(std::begin(format), std::end(format), fileFormat_.begin());
  formatOffset_ = layout.FormatOffset;
  largeForm_ = layout.Large;
  dataSizeAtOpen_ = layout.DataSize;
  fileFormatTag_ = field16(kFormatTag);
  DeriveFormat();
  // A size beyond the file's end (a writer that streamed and never came
  // back to patch it, or a cut file) is read as the bytes there are. A pipe
  // has no end to compare with and keeps the size it claims.
  std::uint64_t dataBytes = layout.DataSize;
  struct stat info {};
  sizeKnown_ = ::fstat(handle_.Get(), &info) == 0 && S_ISREG(info.st_mode);
  missingBytes_ = 0;
  if (sizeKnown_) {
    const std::int64_t there = std::max<std::int64_t>(info.st_size - layout.DataOffset, 0);
    dataBytes = std::min(dataBytes, static_cast<std::uint64_t>(there));
    if (!IsUnknownDataSize(layout.DataSize, layout.Large)) missingBytes_ = layout.DataSize - dataBytes;
  }
  // Only a pipe's claim can pass what the counters hold.
  totalFrames_ = static_cast<std::int64_t>(
      std::min<std::uint64_t>(dataBytes / blockAlign, std::numeric_limits<std::int64_t>::max()));
  framesRead_ = 0;
  endedEarly_ = false;
  dataOffset_ = layout.DataOffset;
}

void TMWaveFile::WriteWaveHdr() {
  step_ = FileErrorKind::HeaderNotWritten;
  const std::uint64_t bytes = std::uint64_t{Field16(kBlockAlign)} * static_cast<std::uint64_t>(framesWritten_);
  if (largeLayout_) return WriteLargeHeader(bytes);
  const auto dataSize = static_cast<std::uint32_t>(bytes);
  std::memcpy(&headerImage_[kRiffId], "RIFF", 4);
  SetField32(kRiffSize, dataSize + 36);
  std::memcpy(&headerImage_[kWaveId], "WAVE", 4);
  std::memcpy(&headerImage_[kFmtId], "fmt ", 4);
  SetField32(kFmtSize, kFmtBytes);
  SetField16(kFormatTag, 1);
  std::memcpy(&headerImage_[kDataId], "data", 4);
  SetField32(kDataSize, dataSize);
  if (::lseek(handle_.Get(), 0, SEEK_SET) < 0) RaiseStep();
  RawWrite(headerImage_.data(), headerImage_.size(), FileErrorKind::HeaderNotWritten);
}

void TMWaveFile::WriteLargeHeader(std::uint64_t dataSize) {
  std::array<std::uint8_t, kLargeHeaderSize> header{};
  std::size_t at = 0;
  const auto put = [&](const void* bytes, std::size_t count) {
    std::memcpy(header.data() + at, bytes, count);
    at += count;
  };
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const auto put64 = [&](std::uint64_t value) {
    put32(static_cast<std::uint32_t>(value));
    put32(static_cast<std::uint32_t>(value >> 32));
  };
  // The 32-bit sizes say "see ds64"; ds64 holds the RIFF size, the data
  // size, the frame count and an empty table of other chunks' sizes.
  put("RF64", 4);
  put32(0xFFFFFFFFu);
  put("WAVE", 4);
  put("ds64", 4);
  put32(28);
  put64(kLargeHeaderSize - 8 + dataSize);
  put64(dataSize);
  put64(static_cast<std::uint64_t>(framesWritten_));
  put32(0);
  put("fmt ", 4);
  put32(kFmtBytes);
  put(&headerImage_[kFormatTag], kFmtBytes);
  put("data", 4);
  put32(0xFFFFFFFFu);
  if (::lseek(handle_.Get(), 0, SEEK_SET) < 0) RaiseStep();
  RawWrite(header.data(), header.size(), FileErrorKind::HeaderNotWritten);
}

void TMWaveFile::FitLayoutToData() {
  const std::uint64_t bytes = std::uint64_t{Field16(kBlockAlign)} * static_cast<std::uint64_t>(framesWritten_);
  const bool large = bytes > plainDataLimit_;
  if (large == largeLayout_) return;
  step_ = FileErrorKind::HeaderNotWritten;
  const int from = largeLayout_ ? kLargeHeaderSize : kHeaderSize;
  const int to = large ? kLargeHeaderSize : kHeaderSize;
  MoveData(from, to, bytes);
  if (::ftruncate(handle_.Get(), to + static_cast<off_t>(bytes)) != 0) RaiseStep();
  largeLayout_ = large;
}

void TMWaveFile::MoveData(std::int64_t from, std::int64_t to, std::uint64_t bytes) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  // Forward from the end, backward from the start, so no byte is
  // overwritten before it was copied.
  const bool forward = to > from;
  std::uint64_t done = 0;
  while (done < bytes) {
    const std::uint64_t count = std::min<std::uint64_t>(buffer.size(), bytes - done);
    const std::uint64_t offset = forward ? bytes - done - count : done;
    const auto size = static_cast<std::size_t>(count);
    errno = 0;
    if (::pread(handle_.Get(), buffer.data(), size, from + static_cast<off_t>(offset)) != static_cast<ssize_t>(size) ||
        ::pwrite(handle_.Get(), buffer.data(), size, to + static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
      if (errno == 0) errno = EIO;
      RaiseStep();
    }
    done += count;
  }
}

void TMWaveFile::DeriveFormat() {
  SetField16(kFormatTag, 1);
  const std::uint16_t align = static_cast<std::uint16_t>(Field16(kBitsPerSample) / 8 * Field16(kChannels));
  SetField16(kBlockAlign, align);
  SetField32(kAvgBytesPerSec, align * Field32(kSamplesPerSec));
  framesWritten_ = 0;
}

void TMWaveFile::RejectWhileOpen() {
  if (openMode_ == kClosed) return;
  errno = 0;
  Raise(FileErrorKind::PropertyChangedWhileOpen);
}

long TMWaveFile::ReadBytes(void* buffer, std::size_t count) {
  if (stop_ && stop_->load(std::memory_order_relaxed)) {
    errno = 0;
    Raise(FileErrorKind::Stopped);
  }
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(handle_.Get(), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long TMWaveFile::WriteBytes(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  // A short write is followed up: the next attempt either stores the rest
  // or reports why it cannot (a full disk, for example).
  while (done < count) {
    const ssize_t put = ::write(handle_.Get(), bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

long TMWaveFile::RawRead(void* buffer, std::size_t count) {
  if (openMode_ != kReading) OpenRead();
  if (openMode_ != kReading) RaiseTransferFailure();
  if (count == 0) return 0;
  return ReadBytes(buffer, count);
}

void TMWaveFile::RawWrite(const void* buffer, std::size_t count, FileErrorKind step) {
  if (openMode_ != kWriting) OpenWrite();
  if (openMode_ != kWriting) RaiseTransferFailure();
  // Only now: opening on demand writes the header under its own step, and
  // an opening that failed names the step before it.
  step_ = step;
  if (count != 0 && WriteBytes(buffer, count) < 0) RaiseTransferFailure();
}

void TMWaveFile::Raise(FileErrorKind step) {
  step_ = step;
  RaiseStep();
}

void TMWaveFile::RaiseStep() const { RaiseFileError(fileName_, step_); }

void TMWaveFile::RaiseTransferFailure() const {
  RaiseFileError(FileErrorClass::Write, FileErrorMessage(fileName_, FileErrorText(step_)));
}

std::uint16_t TMWaveFile::Field16(int offset) const {
  return static_cast<std::uint16_t>(headerImage_[offset] | headerImage_[offset + 1] << 8);
}

std::uint32_t TMWaveFile::Field32(int offset) const {
  return std::uint32_t{Field16(offset)} | std::uint32_t{Field16(offset + 2)} << 16;
}

void TMWaveFile::SetField16(int offset, std::uint16_t value) {
  headerImage_[offset] = static_cast<std::uint8_t>(value);
  headerImage_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void TMWaveFile::SetField32(int offset, std::uint32_t value) {
  SetField16(offset, static_cast<std::uint16_t>(value));
  SetField16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}
