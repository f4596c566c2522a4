#include "ScriptedWaveDevice.h"

std::int32_t ScriptedWaveDevice::Open(std::uint32_t deviceId, const WaveFormat& format, WaveNotifyTarget& target) {
  ++openCalls_;
  if (OpenFailure != kWaveOk) return OpenFailure;
  if (IsOpen()) return kWaveAlreadyOpen;
  target_ = &target;
  deviceId_ = deviceId;
  format_ = format;
  openedBufferFrames_ = BufferFrames();
  Starved = 0;
  return kWaveOk;
}

std::int32_t ScriptedWaveDevice::Close() {
  if (!IsOpen()) return kWaveNotOpen;
  ++closeCalls_;
  // The queue is emptied while target_ is still set, because HandBack posts through it.
  while (HandBack(false)) {
  }
  target_ = nullptr;
  return kWaveOk;
}

std::int32_t ScriptedWaveDevice::Reset() {
  if (!IsOpen()) return kWaveNotOpen;
  ++resetCalls_;
  while (HandBack(false)) {
  }
  return kWaveOk;
}

std::int32_t ScriptedWaveDevice::PrepareHeader(WaveHeader& header) {
  if (!IsOpen()) return kWaveNotOpen;
  return MarkPrepared(header);
}

std::int32_t ScriptedWaveDevice::UnprepareHeader(WaveHeader& header) {
  if (!IsOpen()) return kWaveNotOpen;
  return MarkUnprepared(header);
}

std::int32_t ScriptedWaveDevice::Write(WaveHeader& header) {
  if (!IsOpen()) return kWaveNotOpen;
  if (WriteFailure != kWaveOk) return WriteFailure;
  // All checks come before the first change, so a refused write leaves the queue and the log as
  // they were.
  if (const std::int32_t result = CheckWritable(header); result != kWaveOk) return result;
  MarkQueued(header);
  queue_.push_back(&header);
  writeLog_.push_back({&header, std::vector<std::byte>(header.Data, header.Data + header.BufferLength)});
  return kWaveOk;
}

std::string ScriptedWaveDevice::LastError() const {
  return OpenFailure != kWaveOk ? "scripted open failure" : std::string();
}

bool ScriptedWaveDevice::FinishNext() { return HandBack(true); }

bool ScriptedWaveDevice::HandBack(bool played) {
  if (queue_.empty()) return false;
  WaveHeader* header = queue_.front();
  queue_.pop_front();
  if (played) {
    // The shaper is given the copy in the log, not the block's own buffer.
    std::vector<std::byte>& bytes = playedLog_.emplace_back(header->Data, header->Data + header->BufferLength);
    Shape(*header, 0, bytes.data(), header->BufferLength);
  }
  // By now the block is off the queue and marked done, so the target can already write it again
  // from within PostDone.
  MarkDone(*header);
  target_->PostDone(header);
  return true;
}
