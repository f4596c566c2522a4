#include "SourceReaders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "FileErrors.h"
#include "FileInfoText.h"
#include "TaskResult.h"

SourceReaders::SourceReaders() {
  MWaveFile1.SetChannels(wioStereo);
  MWaveFile1.SetBitsPerSample(16);
  MWaveFile1.SetSamplesPerSec(44100);
}

TMWaveInFl& SourceReaders::Reader() {
  if (IsMp3Source) return MacmMP3In1;
  return MWaveFile1;
}

SourceReaders::Opened SourceReaders::Load(const std::string& path, ErrorParts& reason) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) return Opened::NotFound;
  info_.clear();
  // Whatever goes wrong while a file is opened (a damaged header, a read the
  // system refuses, memory) is the same to the user: this file cannot be
  // opened. Nothing escapes to the caller.
  try {
    const Opened opened = OpenReaders(path, reason);
    // The information is read here, under the same guard, so that showing
    // it afterwards cannot fail.
    if (opened == Opened::Ready) {
      info_ = ReadFileInfo();
      infoPath_ = path;
    }
    return opened;
  } catch (const std::exception& e) {
    reason = ExplainError(e, path);
  } catch (...) {
    reason = {path, "unknown error", {}};
  }
  // Reading closes nothing that could fail; the guard is for the rule that
  // nothing escapes.
  try {
    MWaveFile1.Close();
    MacmMP3In1.Close();
  } catch (...) {
  }
  info_.clear();
  return Opened::CannotOpen;
}

SourceReaders::Opened SourceReaders::OpenReaders(const std::string& path, ErrorParts& reason) {
  MWaveFile1.Close();
  MacmMP3In1.SetFileName(path);
  MWaveFile1.SetFileName(path);
  // A FLAC or AIFF file of 16 bits at 44100 Hz shows the same format, but
  // only a RIFF WAVE file that the WAV path reads can be read directly.
  if (MacmMP3In1.SourceFormatTag() == 1 && MacmMP3In1.SourceBitsPerSample() == 16 &&
      MacmMP3In1.SourceSamplesPerSec() == 44100 && MacmMP3In1.Kind() == TMacmMP3In::SourceKind::Wave) {
    IsMp3Source = false;
    MacmMP3In1.Close();
    errno = 0;
    MWaveFile1.OpenRead();
    // Opening can fail between the two looks at the file; the reader
    // would then stay closed and fail at its first block instead.
    if (MWaveFile1.OpenMode() != TMWaveFile::kReading) {
      reason = {path, "can not be read", std::strerror(errno)};
      return Opened::CannotOpen;
    }
    MWaveFile1.Restart();
    return Opened::Ready;
  }
  IsMp3Source = true;
  if (!MacmMP3In1.Restart()) {
    reason = {path, "no conversion for this format", {}};
    return Opened::CannotOpen;
  }
  return Opened::Ready;
}

bool SourceReaders::DataIncomplete() const {
  return IsMp3Source ? MacmMP3In1.ConversionFailed() : MWaveFile1.EndedEarly();
}

std::optional<EarlyEnd> SourceReaders::EndedBeforeAnnounced() const {
  // A file read directly that gives less than its header has got shorter
  // while open, which DataIncomplete tells.
  return IsMp3Source ? MacmMP3In1.EndedBeforeAnnounced() : std::nullopt;
}

std::optional<MissingData> SourceReaders::DataBeyondEnd() const {
  return IsMp3Source ? MacmMP3In1.DataBeyondEnd() : MWaveFile1.DataBeyondEnd();
}

std::optional<FileStamp> SourceReaders::Stamp() const { return IsMp3Source ? MacmMP3In1.Stamp() : MWaveFile1.Stamp(); }

std::vector<std::string> SourceReaders::ReadFileInfo() {
  MacmMP3In1.OpenSource();
  const SourceFormat format{std::filesystem::path(MacmMP3In1.FileName()).filename().string(),
                            MacmMP3In1.DataLength(),
                            static_cast<int>(MacmMP3In1.SourceChannels()),
                            MacmMP3In1.SourceSamplesPerSec(),
                            MacmMP3In1.SourceFormatTag(),
                            MacmMP3In1.SourceBitsPerSample()};
  return FileInfoLines(format);
}

std::vector<std::string> SourceReaders::FileInfo() {
  if (!info_.empty() && infoPath_ == MacmMP3In1.FileName()) return info_;
  // Asked for without a successful Load: read now, and a file that cannot
  // be read shows as damaged instead of raising.
  try {
    return ReadFileInfo();
  } catch (...) {
    return {"InputFile:", std::filesystem::path(MacmMP3In1.FileName()).filename().string(), " this file clashed! "};
  }
}

std::int64_t SourceReaders::EstimatedFrames() {
  if (!IsMp3Source) return MWaveFile1.TotalFrames();
  TMacmMP3In& in = MacmMP3In1;
  const long double bytes = static_cast<long double>(std::max<std::int64_t>(in.DataLength(), 0));
  long double seconds = 0;
  if (in.SourceFormatTag() == kFormatMpegLayer3) {
    const std::uint32_t rate = in.Mp3.SourceFormat.Format().AvgBytesPerSec;
    if (rate > 0) seconds = bytes / rate;
  } else {
    // Other codings count their frames at 2 bytes a sample.
    const int width = in.SourceBitsPerSample() >= 8 ? in.SourceBitsPerSample() / 8 : 2;
    const long double perSecond =
        static_cast<long double>(width) * static_cast<int>(in.SourceChannels()) * in.SourceSamplesPerSec();
    if (perSecond > 0) seconds = bytes / perSecond;
  }
  return static_cast<std::int64_t>(seconds * in.outSamplesPerSec());
}
