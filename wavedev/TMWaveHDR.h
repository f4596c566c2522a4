// One buffer block of the playback ring: its sample memory, the device's
// header for it and how far the device knows it.
//
// The memory is zeroed when the block is created and lives until the block
// is destroyed; the device reads it between a Write and the done
// notification for that write, and the owner touches it only outside that
// interval.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "MWnChannels.h"
#include "WaveTypes.h"

class TMWaveS;

class TMWaveHDR {
 public:
  enum PrepStates : std::uint16_t {
    Unprepared,
    Prepared,
    Queued,  // written at least once; stays so after the device hands it back
  };

  // Memory for `frames` frames of the given format.
  TMWaveHDR(MWnChannels channels, std::uint16_t frames, std::uint16_t bits);
  TMWaveHDR(const TMWaveHDR&) = delete;
  TMWaveHDR& operator=(const TMWaveHDR&) = delete;
  ~TMWaveHDR();

  // Bytes of sample memory for a format.
  static std::uint32_t MemorySize(MWnChannels channels, std::uint16_t frames, std::uint16_t bits);

  TMWaveS* Owner() const { return owner_; }
  void SetOwner(TMWaveS* owner) { owner_ = owner; }
  PrepStates PrepState() const { return prepState_; }

  // Device results; -1 when the block is in the wrong state for the step or
  // its owner has no device.
  std::int32_t Prepare();
  std::int32_t Unprepare();
  std::int32_t Write();

  std::byte* Data() const { return Header.Data; }
  std::byte* DataEnd() const { return Header.Data + Header.BufferLength; }
  // The memory as 16-bit samples, for blocks of the 16-bit format.
  std::int16_t* Samples16() const { return memory_.get(); }

  WaveHeader Header;

 private:
  // Held as 16-bit words so the 16-bit view needs no cast of the storage.
  std::unique_ptr<std::int16_t[]> memory_;
  TMWaveS* owner_ = nullptr;
  PrepStates prepState_ = Unprepared;
};
