// The converting input: the file source for everything that is not 16-bit
// 44100 Hz PCM WAV, whatever its type: MP3 files, WAV files of any other
// rate, sample size or format, and the files libsndfile decodes (below). It
// finds the source format (the WAV header, or the first MP3 frame) and
// delivers 16-bit PCM in its output format, converted block by block by its
// conversion stage. The window also asks it for the format of every file it
// opens.
//
// Files the WAV path refuses (wider or floating-point samples, more
// channels, another coding) and files of any name that are neither a RIFF
// WAVE nor an MP3 stream are decoded by libsndfile (SndfileDecoder) when
// their first bytes name a container it serves (RF64, AIFF, FLAC, Ogg); its
// 16-bit samples go through the same conversion stage. A WAV file the
// library cannot serve either keeps the WAV path's error.
//
// Errors are EReadError with the file name, a text and, when the system
// reported an error, CR LF and the system's text. Conversion problems are
// not raised: the stage reports them through Mp3.OnReport, Restart returns
// false when no conversion can be opened, and a failed step ends the data.
//
// A data chunk that claims more than the file holds is read as the bytes
// there are. Rates beyond the readable range are refused with the header,
// so that no buffer is sized from an absurd value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DataShortfall.h"
#include "FileStream.h"
#include "Mp3Frame.h"
#include "SndfileDecoder.h"
#include "TMWaveInFl.h"
#include "TMp3Data.h"

class TMacmMP3In : public TMWaveInFl {
 public:
  TMacmMP3In();
  ~TMacmMP3In() override;
  TMacmMP3In(const TMacmMP3In&) = delete;
  TMacmMP3In& operator=(const TMacmMP3In&) = delete;

  TMp3Data Mp3;

  void SetFileName(const std::string& name) override;

  // Output format; a change closes the component and takes effect at the
  // next Restart.
  wIoChannels outChannels() const { return outChannels_; }
  void SetOutChannels(wIoChannels channels);
  std::uint32_t outSamplesPerSec() const { return outSamplesPerSec_; }
  void SetOutSamplesPerSec(std::uint32_t rate);
  std::uint32_t outBitsPerSample() const { return outBitsPerSample_; }
  void SetOutBitsPerSample(std::uint32_t bits);
  // Output frames per conversion step.
  std::uint32_t outBufSize = 4410;

  // Once `stop` is set, reading the file raises EFilerError "was stopped";
  // see FileStream::SetStopFlag.
  void SetStopFlag(const std::atomic<bool>* stop);

  // Opens the file and reads its format when no stream is open and the file
  // exists; true when a stream is open.
  bool OpenSource();
  void Close();

  // How the file is read: the WAV header path, the MP3 frame search, or
  // libsndfile. Only a file of the WAV path can be read by TMWaveFile too.
  enum class SourceKind { Wave, Mp3, Decoded };
  SourceKind Kind() const { return kind_; }

  // The source format; each asks OpenSource first. A file that cannot be
  // opened leaves the format of the file read before. A file decoded by
  // libsndfile shows integer samples of a known length as PCM of their
  // width (tag 1), floating-point samples with tag 3 and their width, and
  // any other coding with tag 0 and no width.
  int SourceFormatTag();
  int SourceBitsPerSample();
  int SourceSamplesPerSec();
  wIoChannels SourceChannels();

  bool EndOfData() const { return stream_ && AtEnd; }
  // A conversion step failed since the last Restart; the data ended there.
  bool ConversionFailed() const { return failed_; }
  // What a WAV file's data chunk announces beyond the file's end, of the
  // file opened; nothing when it fits and for a size that tells no length.
  const std::optional<MissingData>& DataBeyondEnd() const { return missing_; }
  // Since the last Restart, a file decoded by libsndfile gave fewer frames
  // than its header announces (FLAC, AIFF) or its stream's end position
  // (Ogg), or an Ogg stream's end could not be read: known once the data
  // has ended without a decoding error.
  const std::optional<EarlyEnd>& EndedBeforeAnnounced() const { return earlyEnd_; }
  // The stamp of the file the stream has open; nothing while closed.
  std::optional<FileStamp> Stamp() const { return stream_ ? stream_->Stamp() : std::nullopt; }

  // Source bytes of the data region. For a file decoded by libsndfile,
  // the bytes its frames take at the width shown (2 bytes a sample for
  // other codings), so that the frame count follows from it as for a WAV
  // file; 0 when the file does not tell its length.
  std::int64_t DataLength() override;
  std::int64_t DataPosition() override;  // source bytes read, -1 when not converting
  bool Restart() override;
  wIoChannels GetChannels() override { return outChannels_; }
  int Progress() override;
  int ReadSamples(std::int16_t* buffer, int lastIndex) override;

  std::int32_t Consumed = 0;
  bool AtEnd = false;
  bool DrainPending = false;
  std::uint64_t DataSize = 0;
  std::int64_t DataStart = 0;
  std::int64_t DataEnd = 0;

 private:
  // RF64 files go to libsndfile, which reads every coding they may hold,
  // so that each of them converts as it always has.
  enum class Layout { Wav, Rf64, Mp3 };
  void ReadWavHeader();
  void ReadWavHeaderOrDecode();
  void FindMp3Start();
  // Nothing when the file's first bytes name no container libsndfile
  // serves here; else an empty text when the file is open for decoding, or
  // the reason it is not.
  std::optional<std::string> OpenDecoded();
  Layout SniffLayout();
  const FormatRecord& ShownFormat() const;
  std::int64_t SourcePosition() const;
  std::size_t ReadBytes(std::size_t count, std::uint8_t* destination);
  bool Refill();
  std::size_t ReadDecoded();
  // Takes a step's result; false (and the data ends) when the step failed.
  bool Step(int result);

  std::unique_ptr<FileStream> stream_;
  const std::atomic<bool>* stop_ = nullptr;
  // Reads through stream_, so it is closed first.
  SndfileDecoder decoded_;
  SourceKind kind_ = SourceKind::Wave;
  // The format shown for a decoded file; Mp3.SourceFormat holds the 16-bit
  // PCM the decoder gives the conversion stage.
  FormatRecord decodedFormat_;
  std::uint32_t decodedFrameBytes_ = 0;
  std::int64_t decodedFrames_ = 0;  // frames decoded since Restart
  wIoChannels outChannels_ = wioStereo;
  std::uint32_t outSamplesPerSec_ = 44100;
  std::uint32_t outBitsPerSample_ = 16;
  // The first frame's header bytes, handed to the decoder before the data
  // that follows them so that it sees the whole first frame.
  std::uint8_t firstHeader_[4] = {};
  bool headerPending_ = false;
  bool failed_ = false;
  std::optional<MissingData> missing_;
  std::int64_t announcedFrames_ = -1;  // of a decoded file; -1 when not told
  std::optional<EarlyEnd> earlyEnd_;
};
