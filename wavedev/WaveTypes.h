// The records and result codes shared by the playback components and the
// sound devices behind them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "WaveFormat.h"

// Result of a device operation; 0 is success. The playback components keep
// the code of a failed open, so the values stay stable.
enum WaveResult : std::int32_t {
  kWaveOk = 0,
  kWaveError = 1,          // the device failed for a reason it could not name
  kWaveBadDeviceId = 2,    // no device with that number
  kWaveAlreadyOpen = 4,    // the device object already has a device open
  kWaveNotOpen = 5,        // an operation that needs an open device
  kWaveNoDriver = 6,       // no sound system could be started
  kWaveNoMemory = 7,       // the device's queue of blocks is full
  kWaveBadFormat = 32,     // the device cannot play this PCM format
  kWaveStillPlaying = 33,  // the device still holds the block
  kWaveUnprepared = 34,    // the block was written without being prepared
};

constexpr std::uint16_t kWaveFormatPcm = 1;

// A device is opened with a PCM WaveFormat, the same record the file
// components use.

// Flags of a buffer header. Only the device changes them.
constexpr std::uint32_t kWaveHeaderDone = 0x01;      // handed back at least once
constexpr std::uint32_t kWaveHeaderPrepared = 0x02;  // known to the device
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;   // written and not yet handed back

// A device's view of one buffer block. The owner of the memory fills Data
// and BufferLength; the device reads the memory between a write and the
// done notification for it.
struct WaveHeader {
  std::byte* Data = nullptr;
  std::uint32_t BufferLength = 0;  // bytes
  std::uint32_t BytesRecorded = 0;
  std::uintptr_t User = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Loops = 0;
  WaveHeader* Next = nullptr;
  std::uintptr_t Reserved = 0;
};
