#include "TMWaveOut.h"

#include "SdlWaveDevice.h"

TMWaveOut::TMWaveOut() : TMWaveOut(MakeSdlWaveDevice()) {}

TMWaveOut::TMWaveOut(std::unique_ptr<WaveDevice> device) : TMWaveS(std::move(device)) {}

// The base destructor can no longer reach the device through the overrides,
// so the device is reset and closed here, before the blocks it reads go.
TMWaveOut::~TMWaveOut() { Stop(); }

void TMWaveOut::AssignFormat(int ioChannels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample) {
  if (ioChannels == 1) SetChannnels(mwMono);
  if (ioChannels == 2) SetChannnels(mwStereo);
  SetSamplesPerSec(samplesPerSec);
  SetBitsPerSample(bitsPerSample);
}

std::vector<std::string> TMWaveOut::OutputNames() {
  WaveDevice* device = DeviceHandle();
  return device ? device->OutputNames() : std::vector<std::string>();
}

std::int32_t TMWaveOut::OpenDevice(const WaveFormat& format) {
  WaveDevice* device = DeviceHandle();
  openResult_ = device ? device->Open(DeviceID(), format, GetMessageWindow()) : kWaveNoDriver;
  return openResult_;
}

std::int32_t TMWaveOut::CloseDevice() {
  WaveDevice* device = DeviceHandle();
  const std::int32_t result = device ? device->Close() : kWaveNotOpen;
  openResult_ = -1;
  return result;
}

std::int32_t TMWaveOut::ResetDevice() {
  WaveDevice* device = DeviceHandle();
  return device ? device->Reset() : kWaveNotOpen;
}

void TMWaveOut::Start() {
  TMWaveS::Start();
  doneIndex_ = 0;
  for (int i = 0; i < Blocks1(); ++i) Blocks(i)->SetOwner(this);
}

bool TMWaveOut::FillBlock(TMWaveHDR& block) {
  bool uf = false;
  const std::uint32_t run = RunNumber();
  if (OnNewData) OnNewData(*this, BufSize1(), block, uf);
  // A handler that stopped the component (directly or from a nested event
  // loop) has destroyed the block.
  if (!uf || run != RunNumber()) return false;
  if (block.Write() != kWaveOk) return false;
  ++queuedCount_;
  return true;
}

void TMWaveOut::SetEnabled(bool value) {
  if (!value) {
    Stop();
    return;
  }
  if (Enabled()) return;
  Start();
  if (!Enabled()) return;  // the device did not open
  const std::uint32_t run = RunNumber();
  bool queued = false;
  for (int i = 0; i < Blocks1(); ++i) {
    if (FillBlock(*Blocks(i))) queued = true;
    if (run != RunNumber()) return;
  }
  if (!queued && OnDataEnd) OnDataEnd(*this);
}

void TMWaveOut::BlockDone(WaveHeader* header) {
  if (queuedCount_ > 0) --queuedCount_;
  if (Running() && header && OnDeviceLost && DeviceHandle()->Lost()) {
    OnDeviceLost(*this);
    return;
  }
  if (Running() && header) {
    // Blocks come back in the order written, so the match is normally at
    // DoneIndex; blocks the handler declined are skipped.
    int steps = 0;
    while (&Blocks(doneIndex_)->Header != header && steps < 15) {
      doneIndex_ = static_cast<std::uint16_t>((doneIndex_ + 1) % Blocks1());
      ++steps;
    }
    const std::uint32_t run = RunNumber();
    FillBlock(*Blocks(doneIndex_));
    if (run == RunNumber()) doneIndex_ = static_cast<std::uint16_t>((doneIndex_ + 1) % Blocks1());
  }
  if (queuedCount_ == 0 && OnDataEnd) OnDataEnd(*this);
}
