// SDL2 audio output behind the WaveDevice interface.
//
// SDL's callback copies from a fixed FIFO of written blocks and plays
// silence only when the FIFO is empty. The callback runs with SDL's device
// lock held; this side takes the same lock around every FIFO and header flag
// change, and nothing else is locked. The callback neither allocates nor
// makes a system call: a finished block goes to the notify target, which
// only writes to a ring.
//
// The device opens exactly the requested format (SDL converts when the
// hardware differs) and stays paused until the first write, so playback
// starts with the first block and not with the silence before it.
#include "SdlWaveDevice.h"

#include <SDL.h>

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CallbackPace.h"

namespace {

// SDL's own log lines (driver notices such as the disk driver's banner)
// go to a logging category that is quiet unless asked for with
// QT_LOGGING_RULES="ruvowf.sdl.info=true"; failures reach the user through
// LastError instead.
Q_LOGGING_CATEGORY(lcSdl, "ruvowf.sdl", QtWarningMsg)

void SDLCALL ForwardSdlLog(void*, int, SDL_LogPriority, const char* message) { qCInfo(lcSdl, "%s", message); }

// One reference to SDL's audio subsystem.
class SdlAudioSubsystem {
 public:
  SdlAudioSubsystem() = default;
  SdlAudioSubsystem(SdlAudioSubsystem&& other) noexcept : active_(std::exchange(other.active_, false)) {}
  SdlAudioSubsystem& operator=(SdlAudioSubsystem&& other) noexcept {
    if (this != &other) {
      Release();
      active_ = std::exchange(other.active_, false);
    }
    return *this;
  }
  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
  ~SdlAudioSubsystem() { Release(); }

  bool Init() {
    Release();
    // Audio brings SDL's event subsystem along, which would otherwise catch
    // SIGINT and SIGTERM and turn them into events nobody reads: the
    // program could no longer be stopped by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(&ForwardSdlLog, nullptr);
    active_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return active_;
  }
  void Release() {
    if (std::exchange(active_, false)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  bool active_ = false;
};

// One open SDL audio device. Closing waits for the callback to return.
class SdlAudioDeviceId {
 public:
  SdlAudioDeviceId() = default;
  explicit SdlAudioDeviceId(SDL_AudioDeviceID id) : id_(id) {}
  SdlAudioDeviceId(SdlAudioDeviceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SdlAudioDeviceId& operator=(SdlAudioDeviceId&& other) noexcept {
    if (this != &other) {
      Close();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SdlAudioDeviceId(const SdlAudioDeviceId&) = delete;
  SdlAudioDeviceId& operator=(const SdlAudioDeviceId&) = delete;
  ~SdlAudioDeviceId() { Close(); }

  SDL_AudioDeviceID Get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Close() {
    if (id_ != 0) SDL_CloseAudioDevice(std::exchange(id_, 0));
  }

 private:
  SDL_AudioDeviceID id_ = 0;
};

// Holds SDL's device lock for a scope.
class SdlDeviceLock {
 public:
  explicit SdlDeviceLock(SDL_AudioDeviceID id) : id_(id) { SDL_LockAudioDevice(id_); }
  SdlDeviceLock(const SdlDeviceLock&) = delete;
  SdlDeviceLock& operator=(const SdlDeviceLock&) = delete;
  ~SdlDeviceLock() { SDL_UnlockAudioDevice(id_); }

 private:
  SDL_AudioDeviceID id_;
};

// How a device's delay is split between SDL's callback and the sound
// system's own buffer. The sound is shaped as the callback copies it, so
// what the sliders set is heard after up to one callback and then the
// buffer.
struct DeviceTiming {
  Uint16 CallbackFrames = 0;
  // What PulseAudio is asked to hold; 0 for drivers that keep no buffer
  // of their own beside the callback's.
  std::uint32_t ServerMilliseconds = 0;
};

// The PulseAudio buffer a device holds unless a larger one was asked for.
// The server asks for more when a quarter of it has played, so half of it
// is left for the callback's thread to come late by: about what 1024
// frames a callback gave, at a quarter of the wait in SDL.
constexpr std::uint32_t kServerMilliseconds = 25;

// SDL's PulseAudio driver asks the server for a buffer of exactly one
// callback, and mixes the next callback as soon as the last one is
// written: large callbacks mean a long wait in SDL, small ones a buffer
// the server cannot keep full. So the callbacks are about 6 ms (256 frames
// at 44100 Hz), and the buffer is asked of the server directly, by the
// setting libpulse reads when a stream connects. Other drivers keep the
// callback as the buffer: about 20 ms (1024 frames at 44100 Hz) unless
// more was asked for.
DeviceTiming TimingFor(const char* driver, std::uint32_t samplesPerSec, std::uint32_t bufferFrames) {
  if (driver && std::strcmp(driver, "pulseaudio") == 0) {
    Uint16 frames = 64;
    while (frames < 1024 && frames * 2u * 1000u <= samplesPerSec * 6u) frames = static_cast<Uint16>(frames * 2);
    // Whole milliseconds, as the window names the buffer to the user.
    const std::uint32_t asked = bufferFrames > 0
                                    ? static_cast<std::uint32_t>(std::uint64_t{bufferFrames} * 1000 / samplesPerSec)
                                    : kServerMilliseconds;
    return {frames, std::max(asked, kServerMilliseconds)};
  }
  if (bufferFrames > 0) return {static_cast<Uint16>(std::min<std::uint32_t>(bufferFrames, 32768)), 0};
  Uint16 frames = 256;
  while (frames < 4096 && frames * 50u < samplesPerSec) frames = static_cast<Uint16>(frames * 2);
  return {frames, 0};
}

// libpulse's own setting for the buffer of a stream, set while SDL
// connects one and taken away again, so that programs started from the
// window do not inherit it. A value the user set stays as it is. Devices
// are opened on one thread, and nothing else of the program's reads the
// environment while it does.
class ServerBufferRequest {
 public:
  explicit ServerBufferRequest(std::uint32_t milliseconds) {
    if (milliseconds == 0 || std::getenv(kName)) return;
    set_ = setenv(kName, std::to_string(milliseconds).c_str(), 0) == 0;
  }
  ServerBufferRequest(const ServerBufferRequest&) = delete;
  ServerBufferRequest& operator=(const ServerBufferRequest&) = delete;
  ~ServerBufferRequest() {
    if (set_) unsetenv(kName);
  }

 private:
  static constexpr const char* kName = "PULSE_LATENCY_MSEC";
  bool set_ = false;
};

class SdlWaveDevice final : public WaveDevice {
 public:
  ~SdlWaveDevice() override { Close(); }

  std::int32_t Open(std::uint32_t deviceId, const WaveFormat& format, WaveNotifyTarget& target) override {
    if (device_) return kWaveAlreadyOpen;
    lastError_.clear();
    if (format.FormatTag != kWaveFormatPcm || format.Channels < 1 || format.Channels > 2 ||
        (format.BitsPerSample != 8 && format.BitsPerSample != 16) || format.SamplesPerSec == 0) {
      lastError_ = "unsupported PCM format";
      return kWaveBadFormat;
    }
    SdlAudioSubsystem subsystem;
    if (!subsystem.Init()) {
      lastError_ = SDL_GetError();
      return kWaveNoDriver;
    }
    const char* name = nullptr;
    if (deviceId != kDefaultDevice) {
      const int count = SDL_GetNumAudioDevices(0);
      if (count < 0 || deviceId >= static_cast<std::uint32_t>(count)) {
        lastError_ = "no sound device with that number";
        return kWaveBadDeviceId;
      }
      name = SDL_GetAudioDeviceName(static_cast<int>(deviceId), 0);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    const DeviceTiming timing = TimingFor(driver, format.SamplesPerSec, BufferFrames());
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.SamplesPerSec);
    wanted.format = format.BitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
    wanted.channels = static_cast<Uint8>(format.Channels);
    wanted.samples = timing.CallbackFrames;
    wanted.callback = &SdlWaveDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    SdlAudioDeviceId device;
    {
      const ServerBufferRequest request(timing.ServerMilliseconds);
      // No allowed changes: SDL converts to whatever the hardware takes.
      device = SdlAudioDeviceId(SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0));
    }
    if (!device) {
      lastError_ = SDL_GetError();
      return kWaveError;
    }
    target_ = &target;
    silence_ = obtained.silence;
    const Uint64 rate = obtained.freq > 0 ? static_cast<Uint64>(obtained.freq) : 1;
    periodMilliseconds_ = obtained.samples * Uint64{1000} / rate;
    // Silence for as long as the sound system holds, and a little more.
    silentCallbacksBeforeClose_ =
        3 + static_cast<int>(timing.ServerMilliseconds * rate / 1000 / std::max<Uint16>(obtained.samples, 1));
    silentCallbacks_.store(0);
    const Uint64 ticksPerSecond = SDL_GetPerformanceFrequency();
    const Uint64 periodTicks = obtained.samples * ticksPerSecond / rate;
    // How far the callbacks may fall behind their pace before the sound
    // system has run dry: half of PulseAudio's buffer is left when it asks
    // for more; other drivers hold about one callback besides the one
    // being copied. Less than that may only be jitter, and a larger buffer
    // costs a restart that is heard.
    pace_ = CallbackPace(periodTicks,
                         timing.ServerMilliseconds > 0 ? timing.ServerMilliseconds * ticksPerSecond / 2000 : periodTicks);
    starvations_.store(0);
    // The disk and dummy drivers write to a file or nowhere: late as their
    // thread may be on a busy machine, nobody hears a gap.
    watchForStarvation_ = !driver || (std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0);
    drainOnClose_ = false;
    count_ = 0;
    head_ = 0;
    offset_ = 0;
    started_ = false;
    subsystem_ = std::move(subsystem);
    device_ = std::move(device);
    return kWaveOk;
  }

  std::vector<std::string> OutputNames() override {
    std::vector<std::string> names;
    SdlAudioSubsystem subsystem;
    if (!subsystem.Init()) return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      names.emplace_back(name ? name : "");
    }
    return names;
  }

  std::int32_t Close() override {
    if (!device_) return kWaveNotOpen;
    if (drainOnClose_ && started_) WaitUntilPlayed();
    Reset();
    device_.Close();
    subsystem_.Release();
    target_ = nullptr;
    return kWaveOk;
  }

  std::int32_t Reset() override {
    if (!device_) return kWaveNotOpen;
    SdlDeviceLock lock(device_.Get());
    // Blocks thrown away unplayed: closing need not wait for them.
    if (count_ > 0) drainOnClose_ = false;
    offset_ = 0;
    while (count_ > 0) FinishHead();
    return kWaveOk;
  }

  std::int32_t PrepareHeader(WaveHeader& header) override {
    if (!device_) return kWaveNotOpen;
    SdlDeviceLock lock(device_.Get());
    return MarkPrepared(header);
  }

  std::int32_t UnprepareHeader(WaveHeader& header) override {
    if (!device_) return kWaveNotOpen;
    SdlDeviceLock lock(device_.Get());
    return MarkUnprepared(header);
  }

  std::int32_t Write(WaveHeader& header) override {
    if (!device_) return kWaveNotOpen;
    {
      SdlDeviceLock lock(device_.Get());
      if (const std::int32_t result = CheckWritable(header); result != kWaveOk) return result;
      if (count_ == fifo_.size()) return kWaveNoMemory;
      fifo_[(head_ + count_) % fifo_.size()] = &header;
      ++count_;
      MarkQueued(header);
      drainOnClose_ = true;
    }
    if (!started_) {
      SDL_PauseAudioDevice(device_.Get(), 0);
      started_ = true;
    }
    return kWaveOk;
  }

  std::string LastError() const override { return lastError_; }

  // A device SDL has found gone goes on calling back at its pace, but it
  // reports itself stopped; before the first write it is only paused.
  bool Lost() const override {
    return device_ && started_ && SDL_GetAudioDeviceStatus(device_.Get()) == SDL_AUDIO_STOPPED;
  }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlWaveDevice*>(self)->Fill(stream, static_cast<std::uint32_t>(length));
  }

  // A block counts as done once the callback has copied it, but the copy
  // still has to pass SDL's buffer and the sound system's before it is
  // heard. After the last block, closing waits until the callback has
  // handed out nothing but silence a few times, or a bound passes.
  void WaitUntilPlayed() {
    const Uint64 deadline = SDL_GetTicks64() + (silentCallbacksBeforeClose_ + 1) * periodMilliseconds_ + 250;
    while (silentCallbacks_.load() < silentCallbacksBeforeClose_ && SDL_GetTicks64() < deadline) SDL_Delay(2);
  }

  std::uint32_t Starvations() const override { return starvations_.load(std::memory_order_relaxed); }

  // Runs on SDL's audio thread with the device lock held.
  void Fill(Uint8* out, std::uint32_t length) {
    const std::uint32_t asked = length;
    // The clock is read without a system call (the vDSO).
    const Uint64 now = SDL_GetPerformanceCounter();
    if (count_ == 0) {
      pace_.Idle();
    } else if (pace_.Starved(now) && watchForStarvation_) {
      starvations_.fetch_add(1, std::memory_order_relaxed);
    }
    while (count_ > 0) {
      const WaveHeader& header = *fifo_[head_];
      const std::uint32_t left = header.BufferLength - offset_;
      const std::uint32_t take = std::min(left, length);
      if (take == 0 && left != 0) break;
      std::memcpy(out, header.Data + offset_, take);
      Shape(header, offset_, reinterpret_cast<std::byte*>(out), take);
      out += take;
      length -= take;
      offset_ += take;
      if (offset_ < header.BufferLength) break;
      offset_ = 0;
      FinishHead();
    }
    if (length > 0) std::memset(out, silence_, length);
    if (length < asked) {
      silentCallbacks_.store(0);
    } else {
      silentCallbacks_.fetch_add(1);
    }
  }

  // With the device lock held.
  void FinishHead() {
    WaveHeader* header = fifo_[head_];
    head_ = (head_ + 1) % fifo_.size();
    --count_;
    MarkDone(*header);
    target_->PostDone(header);
  }


  // Twice the largest ring a component uses.
  std::array<WaveHeader*, 64> fifo_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint32_t offset_ = 0;  // bytes of the head block already played
  Uint8 silence_ = 0;
  bool started_ = false;
  // Something was written and not thrown away since the device opened.
  bool drainOnClose_ = false;
  Uint64 periodMilliseconds_ = 0;
  int silentCallbacksBeforeClose_ = 3;
  std::atomic<int> silentCallbacks_{0};
  CallbackPace pace_{0, 0};
  std::atomic<std::uint32_t> starvations_{0};
  bool watchForStarvation_ = true;
  WaveNotifyTarget* target_ = nullptr;
  std::string lastError_;
  SdlAudioSubsystem subsystem_;
  SdlAudioDeviceId device_;
};

}  // namespace

std::unique_ptr<WaveDevice> MakeSdlWaveDevice() { return std::make_unique<SdlWaveDevice>(); }
