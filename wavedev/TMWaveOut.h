// Plays PCM sound by pulling it block by block from its OnNewData handler.
//
// Enabling opens the device and has the handler fill every block of the
// ring; each block the device hands back is refilled and written again until
// the handler declines, and when the last queued block has come back
// OnDataEnd is raised. OnDataEnd does not disable the component; its handler
// does. A device the sound system took away raises OnDeviceLost instead of
// asking for more, and its handler decides what follows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TMWaveS.h"

class TMWaveOut : public TMWaveS {
 public:
  using TNotifyEvent = std::function<void(TMWaveOut& Sender)>;

  // Plays through SDL unless another device is given.
  TMWaveOut();
  explicit TMWaveOut(std::unique_ptr<WaveDevice> device);
  ~TMWaveOut() override;

  // Takes the format of a file source through the property setters.
  // `ioChannels` is the file components' channel value: 1 mono, 2 stereo,
  // anything else (their error value 0) keeps the current Channnels.
  void AssignFormat(int ioChannels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);

  std::uint16_t DoneIndex() const { return doneIndex_; }

  // The outputs the sound system offers now; DeviceID is an index into it.
  std::vector<std::string> OutputNames();

  // Has the handler fill `block` and writes it when accepted. True when the
  // block was queued at the device.
  bool FillBlock(TMWaveHDR& block);

  TNotifyEvent OnDataEnd;
  TNotifyEvent OnDeviceLost;

  std::int32_t OpenDevice(const WaveFormat& format) override;
  std::int32_t CloseDevice() override;
  std::int32_t ResetDevice() override;
  void Start() override;
  void SetEnabled(bool value) override;
  void BlockDone(WaveHeader* header) override;

 private:
  std::uint16_t doneIndex_ = 0;
};
