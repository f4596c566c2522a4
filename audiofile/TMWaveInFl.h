// The common base of the two file readers, TMWaveFile (16-bit 44100 Hz PCM
// WAV, read directly) and TMacmMP3In (everything else, converted). It is the
// file source that playback, conversion and the level scan read from,
// whatever the file type: 16-bit samples in whole frames, with the position
// and progress the window shows.
#pragma once

#include <cstdint>
#include <string>

// The channel setting of the file components; the value is the channel
// count, wioChannelsErr standing for any count other than 1 or 2.
enum wIoChannels : int { wioChannelsErr = 0, wioMono = 1, wioStereo = 2 };

class TMWaveInFl {
 public:
  virtual ~TMWaveInFl() = default;

  const std::string& FileName() const { return fileName_; }
  // Components close their file before they take a new name.
  virtual void SetFileName(const std::string& name) { fileName_ = name; }

  // The length of the data and the position in it, in the source's own
  // unit; -1 when nothing is open.
  virtual std::int64_t DataLength() = 0;
  virtual std::int64_t DataPosition() = 0;
  // Back to the first frame; false when there is nothing to rewind or the
  // file can no longer be read from its start.
  virtual bool Restart() = 0;
  virtual wIoChannels GetChannels() = 0;
  // Whole percentage of the data read; short sources may pass 100.
  virtual int Progress() = 0;
  // Fills buffer[0..lastIndex] with whole frames and returns how many were
  // delivered (0 at the end); every sample after them is zero.
  virtual int ReadSamples(std::int16_t* buffer, int lastIndex) = 0;

 protected:
  std::string fileName_;
};
