#include "ConvertLoop.h"

#include <array>
#include <cstdio>

#include "EnhanceFilter.h"
#include "TMWaveFile.h"

namespace {

// A read fills at most the first half; the second is room for the spread.
constexpr int kBufferWords = 8192;
constexpr int kReadLastIndex = kBufferWords / 2 - 1;

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

// Closes the writer and deletes its file; the file goes even when closing
// fails, since a cancelled conversion must not leave half a file behind.
void WriterSink::Discard() {
  try {
    writer_.Close();
  } catch (...) {
    std::remove(writer_.FileName().c_str());
    throw;
  }
  std::remove(writer_.FileName().c_str());
}

int WriterSink::Channels() const { return writer_.GetChannels(); }

void WriterSink::Write(const std::int16_t* block, int frames) { writer_.WriteBlock16(block, frames); }

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, TMWaveFile& writer, const ConvertHooks& hooks) {
  WriterSink sink(writer);
  return ConvertLoop(source, filter, sink, hooks);
}

bool ConvertLoop(TMWaveInFl& source, EnhanceFilter& filter, BlockSink& sink, const ConvertHooks& hooks) {
  if (!source.Restart()) return false;
  const bool stereo = source.GetChannels() == wioStereo;
  filter.Reset();
  std::array<std::int16_t, kBufferWords> buffer;
  int frames = 0;
  do {
    Call(hooks.PumpMessages);
    frames = source.ReadSamples(buffer.data(), kReadLastIndex);
    const bool overflow =
        stereo ? filter.ProcessStereo(buffer.data(), frames) : filter.ProcessMono(buffer.data(), frames);
    const int sinkChannels = sink.Channels();
    if (stereo && sinkChannels == 1) MixToMono(buffer.data(), frames);
    if (!stereo && sinkChannels == 2) SpreadToStereo(buffer.data(), frames);
    sink.Write(buffer.data(), frames);
    if (overflow) Call(hooks.ReportOverflow);
    Call(hooks.ShowProgress);
    if (hooks.StopRequested && hooks.StopRequested()) {
      sink.Discard();
      return true;
    }
  } while (frames > 0);
  return true;
}

void MixToMono(std::int16_t* buffer, int count) {
  for (int k = 0; k < count; ++k) {
    // Word k is written after words 2k and 2k + 1 were read, and never
    // lies beyond them. C++ division truncates toward zero, as intended.
    const std::int32_t sum = std::int32_t{buffer[2 * k]} + buffer[2 * k + 1];
    buffer[k] = static_cast<std::int16_t>(sum / 2);
  }
}

void SpreadToStereo(std::int16_t* buffer, int count) {
  // From the end, so no sample is overwritten before it is copied.
  for (int k = count - 1; k >= 0; --k) {
    buffer[2 * k] = buffer[k];
    buffer[2 * k + 1] = buffer[k];
  }
}
