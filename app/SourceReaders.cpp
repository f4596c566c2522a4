/*
 * Chooses which of two readers serves a file and opens it. Load points both at the path, asks
 * MacmMP3In1 for the source's format, and sets IsMp3Source so that Reader hands out the matching
 * one. FileInfo asks MacmMP3In1 whichever reader is in use.
 */
#include "SourceReaders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "FileErrors.h"
#include "FileInfoText.h"

SourceReaders::SourceReaders() {
  MWaveFile1.SetChannels(wioStereo);
  MWaveFile1.SetBitsPerSample(16);
  MWaveFile1.SetSamplesPerSec(44100);
}

TMWaveInFl& SourceReaders::Reader() {
  if (IsMp3Source) return MacmMP3In1;
  return MWaveFile1;
}

SourceReaders::Opened SourceReaders::Load(const std::string& path, std::string& reason) {
  std::error_code error;
  // With an error_code a failed lookup does not throw, which matters here outside the try.
  if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) return Opened::NotFound;
  try {
    MWaveFile1.Close();
    MacmMP3In1.SetFileName(path);
    MWaveFile1.SetFileName(path);
    // Tag 1 with 16 bits at 44100 is read directly; the same at 48000 takes the path below, so
    // IsMp3Source means "through MacmMP3In1", not that the file is an MP3.
    if (MacmMP3In1.SourceFormatTag() == 1 && MacmMP3In1.SourceBitsPerSample() == 16 &&
        MacmMP3In1.SourceSamplesPerSec() == 44100) {
      IsMp3Source = false;
      MacmMP3In1.Close();
      // Cleared so that the message below cannot name an error left by an earlier call.
      errno = 0;
      MWaveFile1.OpenRead();
      // Opening can fail between the two looks at the file; the reader
      // would then stay closed and fail at its first block instead.
      if (MWaveFile1.OpenMode() != TMWaveFile::kReading) {
        reason = path + "\r\n" + std::strerror(errno);
        return Opened::CannotOpen;
      }
      MWaveFile1.Restart();
      return Opened::Ready;
    }
    IsMp3Source = true;
    if (!MacmMP3In1.Restart()) {
      reason = path + " no conversion for this format";
      return Opened::CannotOpen;
    }
    return Opened::Ready;
  } catch (const EFilerError& e) {
    reason = e.what();
    return Opened::CannotOpen;
  }
}

std::vector<std::string> SourceReaders::FileInfo() {
  MacmMP3In1.OpenSource();
  const SourceFormat format{std::filesystem::path(MacmMP3In1.FileName()).filename().string(),
                            MacmMP3In1.DataLength(),
                            static_cast<int>(MacmMP3In1.SourceChannels()),
                            MacmMP3In1.SourceSamplesPerSec(),
                            MacmMP3In1.SourceFormatTag(),
                            MacmMP3In1.SourceBitsPerSample()};
  return FileInfoLines(format);
}
