#include "TMWaveS.h"

#include <QtGlobal>
#include <algorithm>
#include <utility>

TMWaveS::TMWaveS(std::unique_ptr<WaveDevice> device)
    : messageWindow_([this](WaveHeader* header) { BlockDone(header); },
                     [this](const std::exception& error) {
                       if (ShowError) {
                         ShowError(error);
                       } else {
                         qWarning("playback: %s", error.what());
                       }
                     }),
      device_(std::move(device)) {
  openResult_ = -1;
  // Virtual calls made during construction reach this class's own versions, and the values set
  // below equal the field initialisers, so none of these setters gets as far as Stop.
  SetEnabled(false);
  SetChannnels(mwStereo);
  SetSamplesPerSec(11025);
  SetBitsPerSample(16);
  SetBufSize1(2048);
  SetBlocks1(4);
  SetDeviceID(WaveDevice::kDefaultDevice);
}

TMWaveS::~TMWaveS() {
  Stop();
  for (auto& block : blocks_) block.reset();
}

TMWaveHDR* TMWaveS::Blocks(int index) const {
  return index >= 0 && index < kMaxBlocks ? blocks_[static_cast<std::size_t>(index)].get() : nullptr;
}

std::uint32_t TMWaveS::BlockBytes() const { return TMWaveHDR::MemorySize(channnels_, bufSize1_, bitsPerSample_); }

void TMWaveS::BuildFormat() {
  deviceFormat_.FormatTag = kWaveFormatPcm;
  deviceFormat_.Channels = static_cast<std::uint16_t>(channnels_ + 1);
  deviceFormat_.SamplesPerSec = samplesPerSec_;
  // Bytes per frame: 16-bit stereo gives (2 * 16) >> 3 = 4, which at 11025 frames per second makes
  // 44100 bytes per second.
  deviceFormat_.BlockAlign = static_cast<std::uint16_t>((deviceFormat_.Channels * bitsPerSample_) >> 3);
  deviceFormat_.AvgBytesPerSec = deviceFormat_.BlockAlign * samplesPerSec_;
  deviceFormat_.BitsPerSample = bitsPerSample_;
}

void TMWaveS::BlockDone(WaveHeader*) {}

void TMWaveS::Start() {
  Stop();
  for (std::size_t i = 0; i < blocks1_; ++i) {
    blocks_[i] = std::make_unique<TMWaveHDR>(channnels_, bufSize1_, bitsPerSample_);
  }
  BuildFormat();
  // When the open fails, enabled_ stays false and the new blocks remain until the next Stop.
  if (openResult_ != 0) openResult_ = OpenDevice(deviceFormat_);
  if (openResult_ == 0) {
    enabled_ = true;
    running_ = true;
    messageWindow_.SetPolling(true);
  }
}

void TMWaveS::Stop() {
  running_ = false;
  ResetDevice();
  // The device has handed back every block; what it posted belongs to the
  // run that ends here and must not reach the blocks destroyed below.
  messageWindow_.RetirePending();
  ++run_;
  // Goes between reset and close: each block's destructor unprepares through the device, which
  // refuses while it still holds the block.
  for (std::size_t i = 0; i < blocks1_; ++i) blocks_[i].reset();
  if (openResult_ == 0) CloseDevice();
  messageWindow_.SetPolling(false);
  enabled_ = false;
}

std::int32_t TMWaveS::CloseDevice() { return -1; }
std::int32_t TMWaveS::OpenDevice(const WaveFormat&) { return -1; }
std::int32_t TMWaveS::ResetDevice() { return -1; }

void TMWaveS::SetEnabled(bool value) { enabled_ = value; }

template <typename T>
void TMWaveS::ChangeProperty(T& field, T value) {
  if (field == value) return;
  const bool wasEnabled = enabled_;
  // Must precede the assignment, since Stop frees only the first blocks1_ entries: shrinking from
  // 8 to 4 beforehand would leave four old blocks alive.
  Stop();
  field = value;
  if (wasEnabled) SetEnabled(true);
}

void TMWaveS::SetChannnels(MWnChannels value) { ChangeProperty(channnels_, value); }

void TMWaveS::SetSamplesPerSec(std::uint32_t value) {
  // Snaps to one of three rates: 48000 gives 44100, 32000 gives 22050 and 8000 gives 11025.
  const std::uint32_t rate = value >= 44000 ? 44100 : value >= 22000 ? 22050 : 11025;
  ChangeProperty(samplesPerSec_, rate);
}

void TMWaveS::SetBitsPerSample(std::uint16_t value) {
  ChangeProperty(bitsPerSample_, static_cast<std::uint16_t>(value < 16 ? 8 : 16));
}

void TMWaveS::SetBlocks1(std::uint16_t value) {
  ChangeProperty(blocks1_, std::clamp<std::uint16_t>(value, 2, kMaxBlocks));
}

void TMWaveS::SetBufSize1(std::uint16_t value) { ChangeProperty(bufSize1_, value); }

void TMWaveS::SetDeviceID(std::uint32_t value) { ChangeProperty(deviceId_, value); }

void TMWaveS::SetDevice(std::unique_ptr<WaveDevice> device) {
  Stop();
  device_ = std::move(device);
  if (device_) {
    device_->SetShaper(shaper_);
    device_->SetBufferFrames(bufferFrames_);
  }
  openResult_ = -1;
}

void TMWaveS::SetBufferFrames(std::uint32_t frames) {
  bufferFrames_ = frames;
  if (device_) device_->SetBufferFrames(frames);
}

void TMWaveS::SetShaper(PieceShaper* shaper) {
  Stop();
  shaper_ = shaper;
  if (device_) device_->SetShaper(shaper_);
}
