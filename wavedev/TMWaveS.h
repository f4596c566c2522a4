// The base class of the playback component TMWaveOut: the sound device, the
// format properties with their normalisation, the ring of blocks, the hidden
// receiver of done notifications and the start and stop sequences.
//
// Everything runs on the thread that created the component; the device's
// own thread only reaches the MessageWindow. A property change on an
// enabled component stops it and enables it again, so the new format takes
// effect at once. No operation throws for a device failure: a failed open
// leaves the code in OpenResult. The creating thread must run a Qt event
// loop: done notifications arrive through it.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "MWnChannels.h"
#include "MessageWindow.h"
#include "TMWaveHDR.h"
#include "WaveDevice.h"
#include "WaveTypes.h"

class TMWaveS {
 public:
  static constexpr std::uint16_t kMaxBlocks = 32;

  // Asks for a block of `Siz` frames; the handler fills Dhdr's memory and
  // sets uf (false on entry) to have it played.
  using TMWdataEvent = std::function<void(TMWaveS& Sender, std::int32_t Siz, TMWaveHDR& Dhdr, bool& uf)>;
  // The application's error display, for errors raised while a done
  // notification is handled.
  using ErrorDisplay = std::function<void(const std::exception& error)>;

  // `device` may be null: the component then never opens anything.
  explicit TMWaveS(std::unique_ptr<WaveDevice> device);
  TMWaveS(const TMWaveS&) = delete;
  TMWaveS& operator=(const TMWaveS&) = delete;
  virtual ~TMWaveS();

  bool Enabled() const { return enabled_; }
  MWnChannels Channnels() const { return channnels_; }
  std::uint32_t SamplesPerSec() const { return samplesPerSec_; }
  std::uint16_t BitsPerSample() const { return bitsPerSample_; }
  std::uint16_t BufSize1() const { return bufSize1_; }
  std::uint16_t Blocks1() const { return blocks1_; }
  std::uint32_t DeviceID() const { return deviceId_; }

  std::int32_t OpenResult() const { return openResult_; }
  std::uint16_t QueuedCount() const { return queuedCount_; }
  bool Running() const { return running_; }
  const WaveFormat& DeviceFormat() const { return deviceFormat_; }
  WaveDevice* DeviceHandle() const { return device_.get(); }
  MessageWindow& GetMessageWindow() { return messageWindow_; }
  // Entry `index` of the ring; null outside a run.
  TMWaveHDR* Blocks(int index) const;

  // Block memory size in bytes for the current properties.
  std::uint32_t BlockBytes() const;
  // Plays through `device` from the next start on; the component stops
  // first.
  void SetDevice(std::unique_ptr<WaveDevice> device);
  // Every piece played goes through `shaper` (not owned; null for none),
  // whichever device plays; set it while the component is stopped.
  void SetShaper(PieceShaper* shaper);
  // The frames the sound system holds ahead from the next start on (0: the
  // device's choice); see WaveDevice::SetBufferFrames.
  void SetBufferFrames(std::uint32_t frames);
  // Fills DeviceFormat from the properties.
  void BuildFormat();

  TMWdataEvent OnNewData;
  ErrorDisplay ShowError;

  // Called for every done notification; `header` is null for one that
  // belongs to an earlier run, whose block no longer exists.
  virtual void BlockDone(WaveHeader* header);
  virtual void Start();
  virtual std::int32_t CloseDevice();
  virtual std::int32_t OpenDevice(const WaveFormat& format);
  virtual std::int32_t ResetDevice();
  virtual void SetEnabled(bool value);
  virtual void SetChannnels(MWnChannels value);
  virtual void SetSamplesPerSec(std::uint32_t value);
  virtual void SetBitsPerSample(std::uint16_t value);
  virtual void SetBlocks1(std::uint16_t value);
  virtual void SetBufSize1(std::uint16_t value);
  virtual void SetDeviceID(std::uint32_t value);
  virtual void Stop();

 protected:
  // Counts the runs: a Stop ends one. Lets code that called out to a handler
  // see that the blocks it held were destroyed meanwhile.
  std::uint32_t RunNumber() const { return run_; }

  bool enabled_ = false;
  std::int32_t openResult_ = -1;
  std::uint16_t queuedCount_ = 0;
  bool running_ = false;

 private:
  template <typename T>
  void ChangeProperty(T& field, T value);

  MWnChannels channnels_ = mwStereo;
  std::uint32_t samplesPerSec_ = 11025;
  std::uint16_t bitsPerSample_ = 16;
  std::uint16_t bufSize1_ = 2048;
  std::uint16_t blocks1_ = 4;
  std::uint32_t deviceId_ = WaveDevice::kDefaultDevice;
  WaveFormat deviceFormat_;
  std::uint32_t run_ = 0;
  PieceShaper* shaper_ = nullptr;
  std::uint32_t bufferFrames_ = 0;
  // Declared in this order so that the device, which posts to the message
  // window, goes first and the blocks, which unprepare through the device,
  // go before it.
  MessageWindow messageWindow_;
  std::unique_ptr<WaveDevice> device_;
  std::array<std::unique_ptr<TMWaveHDR>, kMaxBlocks> blocks_;
};
