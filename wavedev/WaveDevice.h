// The sound output device the playback components stream to.
//
// A device plays written blocks in the order written, hands each one back
// through WaveNotifyTarget::PostDone when it has taken all of its bytes, and
// on Reset hands back every block it still holds, in order. All operations
// are called from the thread that owns the component; PostDone may be called
// from the device's own thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WaveTypes.h"

// Receives done notifications. PostDone may run on any thread, one call at a
// time (the device serialises its calls); it must neither block nor allocate.
class WaveNotifyTarget {
 public:
  virtual void PostDone(WaveHeader* header) noexcept = 0;

 protected:
  ~WaveNotifyTarget() = default;
};

class WaveDevice {
 public:
  // Device number of the system's default output.
  static constexpr std::uint32_t kDefaultDevice = 0xFFFFFFFFu;

  WaveDevice() = default;
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;
  virtual ~WaveDevice() = default;

  // Opens the device for exactly this format; done notifications go to
  // `target` until Close. One device at a time per object.
  virtual std::int32_t Open(std::uint32_t deviceId, const WaveFormat& format, WaveNotifyTarget& target) = 0;
  // Hands back the blocks still queued, then closes.
  virtual std::int32_t Close() = 0;
  // Hands back every queued block as done, in order; the device stays open.
  virtual std::int32_t Reset() = 0;
  virtual std::int32_t PrepareHeader(WaveHeader& header) = 0;
  // Answers kWaveStillPlaying while the device holds the block.
  virtual std::int32_t UnprepareHeader(WaveHeader& header) = 0;
  virtual std::int32_t Write(WaveHeader& header) = 0;
  // Why the last Open failed, in the sound system's words; empty otherwise.
  virtual std::string LastError() const = 0;
  // The outputs the sound system offers now, by name; a device number for
  // Open is an index into this list.
  virtual std::vector<std::string> OutputNames() = 0;
  // The sound system has taken the open device away (unplugged, or its
  // server's output removed): it still takes blocks, but nobody hears them.
  virtual bool Lost() const { return false; }

 protected:
  // The header bookkeeping every device shares.
  static std::int32_t MarkPrepared(WaveHeader& header) {
    header.Flags |= kWaveHeaderPrepared;
    return kWaveOk;
  }
  static std::int32_t MarkUnprepared(WaveHeader& header) {
    if (header.Flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    header.Flags &= ~kWaveHeaderPrepared;
    return kWaveOk;
  }
  static std::int32_t CheckWritable(const WaveHeader& header) {
    if (!(header.Flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    if (header.Flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    return kWaveOk;
  }
  static void MarkQueued(WaveHeader& header) { header.Flags = (header.Flags & ~kWaveHeaderDone) | kWaveHeaderInQueue; }
  static void MarkDone(WaveHeader& header) { header.Flags = (header.Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone; }
};
