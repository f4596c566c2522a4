/*
 * Allocates a block's sample memory and takes the block through the device's prepare, write and
 * unprepare steps, moving its state on according to their results. Each step finds the device
 * through the owner, so a block without one gets -1 and keeps its state.
 */
#include "TMWaveHDR.h"

#include "TMWaveS.h"
#include "WaveDevice.h"

// Any bits value but 16 counts as one byte per sample: 2048 stereo frames take 8192 bytes at 16
// bits and 4096 at 8.
std::uint32_t TMWaveHDR::MemorySize(MWnChannels channels, std::uint16_t frames, std::uint16_t bits) {
  return std::uint32_t{frames} * (bits == 16 ? 2u : 1u) * (channels == mwStereo ? 2u : 1u);
}

TMWaveHDR::TMWaveHDR(MWnChannels channels, std::uint16_t frames, std::uint16_t bits) {
  const std::uint32_t bytes = MemorySize(channels, frames, bits);
  // Zeroed, and rounded up to whole words for the 16-bit view.
  memory_ = std::make_unique<std::int16_t[]>((bytes + 1) / 2);
  Header.Data = reinterpret_cast<std::byte*>(memory_.get());
  Header.BufferLength = bytes;
}

TMWaveHDR::~TMWaveHDR() { Unprepare(); }

static WaveDevice* DeviceOf(const TMWaveS* owner) { return owner ? owner->DeviceHandle() : nullptr; }

std::int32_t TMWaveHDR::Prepare() {
  WaveDevice* device = DeviceOf(owner_);
  if (prepState_ != Unprepared || !device) return -1;
  const std::int32_t result = device->PrepareHeader(Header);
  if (result == kWaveOk) prepState_ = Prepared;
  return result;
}

std::int32_t TMWaveHDR::Unprepare() {
  WaveDevice* device = DeviceOf(owner_);
  if (prepState_ == Unprepared || !device) return -1;
  const std::int32_t result = device->UnprepareHeader(Header);
  // Any failure other than kWaveStillPlaying also ends in Unprepared.
  if (result != kWaveStillPlaying) prepState_ = Unprepared;
  return result;
}

std::int32_t TMWaveHDR::Write() {
  // The result is dropped here; the state check below turns a failed prepare into -1.
  if (prepState_ == Unprepared) Prepare();
  WaveDevice* device = DeviceOf(owner_);
  if (prepState_ == Unprepared || !device) return -1;
  const std::int32_t result = device->Write(Header);
  if (result == kWaveOk) prepState_ = Queued;
  return result;
}
