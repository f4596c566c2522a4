// Reads and writes uncompressed PCM WAV files with plain sequential I/O.
//
// Writes produce the canonical 44-byte header followed by the samples; the
// header's sizes are patched when the file is closed. Data beyond what the
// 32-bit sizes can declare gets the large header instead (RF64: "RF64",
// a "ds64" chunk with 64-bit sizes, 80 bytes in all), so outputs of any
// length are right; a file that fits is written exactly as before. Reads
// take RIFF and RF64 forms (an RF64 file at its ds64 sizes), skip the
// chunks a recorder may put before "fmt " ("bext", "JUNK"), accept any fmt
// chunk of 16 bytes or more (the format tag is not examined) and walk the
// chunks up to "data"; a data size beyond the file's end counts the frames
// the file holds. Block reads and writes serve 16-bit samples only. The
// frame counters are 64-bit, so an RF64 file of any length reads whole.
// Samples move between the file and memory unchanged, so the host must be
// little-endian like the file.
//
// Errors are EReadError (header), EWriteError (block I/O, unsupported block
// format) and EFilerError (format change while open); the message is the
// file name, a space, the text of the step under way and, when the system
// reported an error, CR LF and the system's text.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "DataShortfall.h"
#include "FileDescriptor.h"
#include "FileErrorKinds.h"
#include "FileErrors.h"
#include "FileStamp.h"
#include "TMWaveInFl.h"

class TMWaveFile : public TMWaveInFl {
 public:
  static constexpr std::uint8_t kClosed = 0;
  static constexpr std::uint8_t kReading = 1;
  static constexpr std::uint8_t kWriting = 2;
  static constexpr int kHeaderSize = 44;
  static constexpr int kLargeHeaderSize = 80;
  // The most data a plain header can declare: its RIFF size counts the 36
  // header bytes after it as well.
  static constexpr std::uint64_t kPlainDataLimit = 0xFFFFFFFFu - 36;

  // Closed, PCM, 2 channels, 44100 Hz, 16 bits.
  TMWaveFile();
  // Closes; a writer still gets its final header. Errors are swallowed
  // here, so callers that must know call Close() themselves.
  ~TMWaveFile() override;
  TMWaveFile(const TMWaveFile&) = delete;
  TMWaveFile& operator=(const TMWaveFile&) = delete;

  // Closes, then takes the name; the name is taken even when closing fails.
  void SetFileName(const std::string& name) override;

  std::int64_t DataLength() override;    // TotalFrames while reading, else -1
  std::int64_t DataPosition() override;  // FramesRead while reading, else -1
  // False also when the file no longer holds the header it was opened
  // with (it was written over since): its frames would not be the ones
  // announced. The check reads the header again through the open file, so
  // a file deleted after opening still rewinds.
  bool Restart() override;
  wIoChannels GetChannels() override { return Channels(); }
  int Progress() override;
  int ReadSamples(std::int16_t* buffer, int lastIndex) override;

  // Format properties. They change only while the file is closed.
  wIoChannels Channels() const;
  void SetChannels(wIoChannels channels);  // wioChannelsErr gives 2
  int BitsPerSample() const;
  void SetBitsPerSample(int bits);  // 8 or 16; other values are ignored
  int SamplesPerSec() const;
  void SetSamplesPerSec(int rate);
  // Copies channels, rate and depth through the property setters.
  void Assign(const TMWaveFile& source);

  // Once `stop` is set, every read raises the read error "was stopped": a
  // header that takes long to walk can be given up from another thread.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  // Before OpenWrite: the data bytes the file will probably get. More than
  // a plain header can declare lays the file out for the large header from
  // the start. A wrong guess costs one move of the data when the file is
  // closed, never a wrong header.
  void ExpectDataBytes(std::uint64_t bytes) { expectedDataBytes_ = bytes; }
  // Tests lower it to try the large header without writing 4 GiB.
  void SetPlainDataLimit(std::uint64_t bytes) { plainDataLimit_ = bytes; }
  // The file being written is laid out for the large header.
  bool LargeLayout() const { return largeLayout_; }

  // Opens FileName and reads its header. When the file cannot be opened the
  // object stays closed and nothing is raised; errno tells why.
  void OpenRead();
  // Creates (or truncates) FileName and writes a provisional header. When
  // the file cannot be created the object stays closed and nothing is
  // raised; errno tells why.
  void OpenWrite();
  // Always ends closed; a writer patches its header first.
  void Close();

  // Fills buffer[0..lastIndex] (frames of two samples when stereo) and
  // returns the frames delivered; the rest of the buffer is zeroed.
  // FramesRead advances by the frames asked for, even when the file ends
  // early (it shrank while open), so reading still reaches EndOfData.
  int ReadBlock16(std::int16_t* buffer, int lastIndex, bool stereo);
  // Appends `frames` frames of nChannels samples.
  void WriteBlock16(const std::int16_t* buffer, int frames);
  bool EndOfData() const { return framesRead_ >= totalFrames_; }
  // Goes to `frame` (within the data) for the next read; false for a file
  // that is not open or cannot seek (a pipe).
  bool SeekFrame(std::int64_t frame);
  // A block since the last Restart came back short of the frames the header
  // promised: the file got shorter while it was open. Pipes, whose length
  // is only what they claim, never count as shortened.
  bool EndedEarly() const { return endedEarly_; }
  // What the data chunk of the file opened announces beyond the file's end
  // (a file cut short); nothing when it fits, for a pipe, and for a size
  // that tells no length.
  std::optional<MissingData> DataBeyondEnd() const;
  // The open file's stamp; nothing while closed.
  std::optional<FileStamp> Stamp() const { return FileStamp::Of(handle_.Get()); }

  // The text of the step last under way; later failures of block reads
  // and writes still name it.
  std::string OperationText() const { return FileErrorText(step_); }
  std::uint8_t OpenMode() const { return openMode_; }
  const std::array<std::uint8_t, kHeaderSize>& HeaderImage() const { return headerImage_; }
  std::int64_t TotalFrames() const { return totalFrames_; }
  std::int64_t FramesRead() const { return framesRead_; }
  std::int64_t FramesWritten() const { return framesWritten_; }
  std::int64_t DataOffset() const { return dataOffset_; }
  int BlockAlign() const;
  // The format tag the last successful header read found in the file,
  // before it was replaced by 1; 1 until a header was read.
  int FileFormatTag() const { return fileFormatTag_; }

 private:
  class FileHeaderSource;

  void ReadWaveHdr();
  // Whether a regular file still holds the header it was opened with, at
  // the same places, and the frames counted then.
  bool HeaderStillHolds();
  void WriteWaveHdr();
  void WriteLargeHeader(std::uint64_t dataSize);
  // Moves the data written so far to the layout its size needs.
  void FitLayoutToData();
  // Moves `bytes` bytes of the file from `from` to `to`, in place.
  void MoveData(std::int64_t from, std::int64_t to, std::uint64_t bytes);
  // Fixes tag, block alignment and byte rate from channels, rate and depth.
  void DeriveFormat();
  void RejectWhileOpen();
  // Adopts a freshly opened descriptor (with the sequential-read hint) in
  // `mode`; false, leaving errno, when the open failed.
  bool TakeHandle(int fd, std::uint8_t mode);

  // Whole-count transfers on the handle; -1 with errno when the system
  // reports a failure, else the bytes moved (fewer only at the file's end).
  long ReadBytes(void* buffer, std::size_t count);
  long WriteBytes(const void* buffer, std::size_t count);
  // The same, opening the file on demand; a file that cannot be opened
  // raises the write error. A failed write raises it under `step`, the
  // header's or the data's, which stays the step under way.
  long RawRead(void* buffer, std::size_t count);
  void RawWrite(const void* buffer, std::size_t count, FileErrorKind step);

  // Raises `step`'s error, which stays the step under way.
  [[noreturn]] void Raise(FileErrorKind step);
  // Raises the error of the step under way, with its own class.
  [[noreturn]] void RaiseStep() const;
  // A block read or write, or the opening it needs, failed: the write error
  // with the system's text and the step last under way, whatever it was.
  [[noreturn]] void RaiseTransferFailure() const;

  std::uint16_t Field16(int offset) const;
  std::uint32_t Field32(int offset) const;
  void SetField16(int offset, std::uint16_t value);
  void SetField32(int offset, std::uint32_t value);

  FileErrorKind step_ = FileErrorKind::NoStep;
  std::uint8_t openMode_ = kClosed;
  FileDescriptor handle_;
  std::array<std::uint8_t, kHeaderSize> headerImage_{};
  std::int64_t totalFrames_ = 0;
  std::int64_t framesRead_ = 0;
  std::int64_t framesWritten_ = 0;
  std::uint64_t expectedDataBytes_ = 0;
  std::uint64_t plainDataLimit_ = kPlainDataLimit;
  bool largeLayout_ = false;
  std::int64_t dataOffset_ = 0;
  int fileFormatTag_ = 1;
  // The fmt chunk's 16 bytes as the file has them, where they stand, the
  // form, and the data chunk's size when the header was read.
  std::array<std::uint8_t, 16> fileFormat_{};
  std::int64_t formatOffset_ = 0;
  bool largeForm_ = false;
  std::uint64_t dataSizeAtOpen_ = 0;
  std::uint64_t missingBytes_ = 0;  // of the data chunk, beyond the file's end
  const std::atomic<bool>* stop_ = nullptr;
  bool sizeKnown_ = false;  // a regular file, whose length bounds the frames
  bool endedEarly_ = false;
  // The output is handed to the disk every few megabytes as it is written,
  // not all at once when it is renamed into place (ext4 does that for a
  // file that replaces another), so the end of a conversion need not wait.
  void StartWriteback();
  static constexpr std::uint64_t kWritebackBytes = 8 << 20;
  std::uint64_t writebackFrom_ = 0;
};
