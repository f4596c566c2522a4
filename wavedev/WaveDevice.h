// The sound output device the playback components stream to.
//
// A device plays written blocks in the order written, hands each one back
// through WaveNotifyTarget::PostDone when it has taken all of its bytes, and
// on Reset hands back every block it still holds, in order. All operations
// are called from the thread that owns the component; PostDone may be called
// from the device's own thread.
#pragma once

#include <cstddef>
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

// Shapes the sound on its way to the sound system, piece by piece, on the
// device's own thread, once the piece is copied out of its block: `bytes`
// bytes from `offset` in `block`, now at `out`. It must neither block nor
// allocate.
class PieceShaper {
 public:
  virtual void Shape(const WaveHeader& block, std::uint32_t offset, std::byte* out, std::uint32_t bytes) noexcept = 0;

 protected:
  ~PieceShaper() = default;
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
  // Every piece played from the next Open on goes through `shaper` (null
  // for none); not owned.
  void SetShaper(PieceShaper* shaper) { shaper_ = shaper; }
  // The frames the sound system is to hold ahead of what is heard, from
  // the next Open on; 0 leaves the choice to the device. A larger buffer is
  // later to hear and harder to starve.
  void SetBufferFrames(std::uint32_t frames) { bufferFrames_ = frames; }
  // Since Open, how often the device's thread came back so late that the
  // sound system will have run dry: its buffer is too small for this
  // machine's load.
  virtual std::uint32_t Starvations() const { return 0; }

 protected:
  std::uint32_t BufferFrames() const { return bufferFrames_; }
  // Has the shaper shape a piece just copied out of `block`.
  void Shape(const WaveHeader& block, std::uint32_t offset, std::byte* out, std::uint32_t bytes) const noexcept {
    if (shaper_ && bytes > 0) shaper_->Shape(block, offset, out, bytes);
  }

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

 private:
  PieceShaper* shaper_ = nullptr;
  std::uint32_t bufferFrames_ = 0;
};
