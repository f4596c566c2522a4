// Lets a file reader serve the level scan, which knows its source only by
// the filter's small interface.
#pragma once

#include <cstdint>

#include "ControlInterfaces.h"
#include "TMWaveInFl.h"

class ReaderScanSource : public ScanSource {
 public:
  explicit ReaderScanSource(TMWaveInFl* reader = nullptr) : reader_(reader) {}
  void SetReader(TMWaveInFl* reader) { reader_ = reader; }

  bool Restart() override { return reader_->Restart(); }
  int ChannelCount() override { return reader_->GetChannels(); }
  int Progress() override { return reader_->Progress(); }
  int ReadSamples(std::int16_t* buffer, int lastIndex) override { return reader_->ReadSamples(buffer, lastIndex); }

 private:
  TMWaveInFl* reader_;
};
