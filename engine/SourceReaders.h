// The two readers of an opened source and the choice between them: 16-bit
// 44100 Hz PCM WAV is read directly, everything else (MP3, WAV files of
// other formats, the files libsndfile decodes) through the converting
// input. No window code: the window and the command-line tool open sources
// the same way.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "DataShortfall.h"
#include "FileErrors.h"
#include "FileStamp.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"

class SourceReaders {
 public:
  SourceReaders();

  enum class Opened { Ready, NotFound, CannotOpen };

  // Opens `path` and picks its reader; on CannotOpen `reason` holds the
  // readers' own message. The reader in use is positioned at its first
  // frame. Raises nothing: every error while opening, of any kind, gives
  // CannotOpen.
  Opened Load(const std::string& path, ErrorParts& reason);

  // The reader the source is read through.
  TMWaveInFl& Reader();

  // About how many 44100 Hz frames the source gives, from its header: exact
  // for a file read directly, an estimate for a decoded one; 0 when the
  // header does not tell.
  std::int64_t EstimatedFrames();

  // Since the last rewind the reader in use delivered less than its data:
  // a conversion step failed (the stage has reported why) or the file got
  // shorter while it was open.
  bool DataIncomplete() const;
  // Since the last rewind a decoded source gave fewer frames than it
  // announces; known once its data has ended.
  std::optional<EarlyEnd> EndedBeforeAnnounced() const;
  // What the source's WAV data chunk announces beyond the file's end.
  std::optional<MissingData> DataBeyondEnd() const;
  // The stamp of the file the reader in use has open.
  std::optional<FileStamp> Stamp() const;

  // The file information text, one entry per line: that of the file the
  // last successful Load opened. Raises nothing; without such a file it
  // reads the converting input's file, which shows as damaged when it
  // cannot be read.
  std::vector<std::string> FileInfo();

  TMWaveFile MWaveFile1;
  TMacmMP3In MacmMP3In1;
  bool IsMp3Source = false;

 private:
  Opened OpenReaders(const std::string& path, ErrorParts& reason);
  std::vector<std::string> ReadFileInfo();

  std::vector<std::string> info_;
  std::string infoPath_;
};
