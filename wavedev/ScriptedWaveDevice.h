// A sound device driven by its caller, for tests: blocks come back only when
// the test says so, and opens and writes fail on request. Runs entirely on
// the calling thread; done notifications still travel through the notify
// target like a real device's.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "WaveDevice.h"

class ScriptedWaveDevice final : public WaveDevice {
 public:
  // What the next operations answer instead of succeeding.
  std::int32_t OpenFailure = kWaveOk;
  std::int32_t WriteFailure = kWaveOk;
  // What Lost answers while the device is open.
  bool Gone = false;
  // What Starvations answers.
  std::uint32_t Starved = 0;

  std::int32_t Open(std::uint32_t deviceId, const WaveFormat& format, WaveNotifyTarget& target) override;
  std::int32_t Close() override;
  std::int32_t Reset() override;
  std::int32_t PrepareHeader(WaveHeader& header) override;
  std::int32_t UnprepareHeader(WaveHeader& header) override;
  std::int32_t Write(WaveHeader& header) override;
  std::string LastError() const override;
  bool Lost() const override { return IsOpen() && Gone; }
  std::vector<std::string> OutputNames() override { return Outputs; }
  std::uint32_t Starvations() const override { return Starved; }
  // The buffer frames asked for at the last Open.
  std::uint32_t OpenedBufferFrames() const { return openedBufferFrames_; }
  // What OutputNames answers.
  std::vector<std::string> Outputs;

  // Hands back the oldest queued block, as if it had been played: its bytes
  // go through the shaper in one piece into the played log. False when
  // nothing is queued.
  bool FinishNext();
  // What was played, block by block, as the shaper left it.
  const std::vector<std::vector<std::byte>>& PlayedLog() const { return playedLog_; }

  bool IsOpen() const { return target_ != nullptr; }
  std::uint32_t OpenedDeviceId() const { return deviceId_; }
  const WaveFormat& OpenedFormat() const { return format_; }
  std::size_t QueuedBlocks() const { return queue_.size(); }
  // Every successful write, in order: the header and a copy of its bytes.
  struct Written {
    const WaveHeader* Header;
    std::vector<std::byte> Bytes;
  };
  const std::vector<Written>& WriteLog() const { return writeLog_; }
  // Every Open call; Close and Reset only while open.
  int OpenCalls() const { return openCalls_; }
  int CloseCalls() const { return closeCalls_; }
  int ResetCalls() const { return resetCalls_; }

 private:
  // Hands back the oldest queued block; `played`: as FinishNext does, else
  // thrown away unheard.
  bool HandBack(bool played);

  WaveNotifyTarget* target_ = nullptr;
  std::uint32_t deviceId_ = 0;
  WaveFormat format_;
  std::uint32_t openedBufferFrames_ = 0;
  std::deque<WaveHeader*> queue_;
  std::vector<Written> writeLog_;
  std::vector<std::vector<std::byte>> playedLog_;
  int openCalls_ = 0;
  int closeCalls_ = 0;
  int resetCalls_ = 0;
};
