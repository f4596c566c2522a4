// The main window's playback: the Play, Stop and Rewind commands and the
// block handler the playback device pulls its sound from.
#include <QActionGroup>
#include <QMenu>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "PictureTray.h"
#include "Settings.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "uMZimba.h"

namespace {

// Sample s of frame i becomes s * i / frames, the product in 32 bits and
// the division truncating toward zero: the first frame is silent and the
// ramp rises over the whole block.
void FadeIn(std::int16_t* samples, int frames, int channels) {
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t& s = samples[i * channels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * i / frames);
    }
  }
}

void FadeOut(std::int16_t* samples, int frames, int channels) {
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t& s = samples[i * channels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * (frames - i) / frames);
    }
  }
}

}  // namespace

void TFZimba::PlayExecute() {
  StopRequested = false;
  if (ReaderPosition() < 0) {
    if (OpenWithDialog()) PlayStart();
    return;
  }
  PlayStart();
}

bool TFZimba::EnableDevice() {
  // The device asks for its first blocks as soon as it is open, so a
  // request for data tells that it opened, even when the whole source fit
  // in those blocks and playback is already over.
  deviceAskedForData_ = false;
  MWaveOut1.SetEnabled(true);
  return deviceAskedForData_ || MWaveOut1.Enabled();
}

void TFZimba::PlayStart() {
  SetMessageText(QString());
  ApplyFilterMode();
  Control.Busy = false;
  BeginOperation();
  try {
    StopRequested = false;
    FadeInPending = true;
    const Engine::PcmFormat format = engine_.BlockFormat();
    MWaveOut1.AssignFormat(format.Channels, format.SamplesPerSec, format.BitsPerSample);
    if (engine_.IsDecoded()) {
      // The decoder is opened anew at the start, where it can still refuse.
      if (ReaderPosition() == 0 && !engine_.Rewind().IsDone()) {
        SetMessageText(tr("acm is unsupport"));
        return;
      }
    } else {
      MWaveOut1.SetBufSize1(static_cast<std::uint16_t>(MWaveOut1.SamplesPerSec() / 10));
    }
    ChooseOutput();
    PrepareFairComparison(format.Channels == 1 ? 1 : 2);
    // The state word changes before the device opens: a source that ends
    // within the first blocks has already said "stop" when enabling returns.
    const QString previousState = StatusBar1->PanelText(1);
    SetStateText(tr("play"));
    if (!EnableDevice()) {
      SetStateText(previousState);
      SetMessageText(tr("wave device can not open"));
    }
  } catch (const std::exception&) {
    SetMessageText(tr("wave device can not open"));
  }
}

void TFZimba::MWaveOut1NewData(TMWaveS& Sender, std::int32_t Siz, TMWaveHDR& Dhdr, bool& uf) {
  deviceAskedForData_ = true;
  const bool stereo = Sender.Channnels() == mwStereo;
  const int channels = stereo ? 2 : 1;
  std::int16_t* samples = Dhdr.Samples16();
  const Engine::Block read = engine_.ReadBlock(samples, Siz * channels - 1, stereo);
  if (read.Result.IsFailed()) {
    uf = false;
    ShowOperationMessage(QString(), QString::fromLocal8Bit(read.Result.Reason().Text("\r\n")));
    return;
  }
  if (FadeInPending) {
    FadeIn(samples, Siz, channels);
    FadeInPending = false;
  }
  if (StopRequested) {
    if (FadeOutPending) {
      FadeOut(samples, Siz, channels);
      FadeOutPending = false;
    } else {
      std::fill(samples, samples + Siz * channels, std::int16_t{0});
    }
  }
  // The whole block goes through the filter, silence after the end of
  // the data included, so its state runs on without a gap.
  if (fairInput_) fairInput_->Add(samples, static_cast<std::size_t>(Siz));
  const bool clipped = stereo ? Control.Filter.ProcessStereo(samples, Siz) : Control.Filter.ProcessMono(samples, Siz);
  if (fairInput_) CompareFairly(samples, Siz, channels);
  if (!StopRequested) ShowPosition();
  if (clipped) {
    OnOverFlow();
    if (!StopRequested) MarkClip();
  }
  uf = read.Frames > 0 && !StopRequested;
}

void TFZimba::MWaveOut1DataEnd(TMWaveOut&) {
  if (ReaderAtEnd()) {
    RewindReader();
    ShowPosition();
  }
  AwaitingEnd = false;
  SetStateText(tr("stop"));
  MWaveOut1.SetEnabled(false);
}

void TFZimba::StopExecute() {
  StopRequested = true;
  if (MWaveOut1.Enabled()) StopAndWait();
}

void TFZimba::RewindExecute() {
  StopRequested = true;
  if (MWaveOut1.Enabled()) StopAndWait();
  RewindReader();
  ShowPosition();
}

void TFZimba::ChooseOutput() {
  const QString chosen = ReadSetting(QStringLiteral("OutputDevice"));
  std::uint32_t device = WaveDevice::kDefaultDevice;
  if (!chosen.isEmpty()) {
    const std::vector<std::string> outputs = MWaveOut1.OutputNames();
    const auto found = std::find(outputs.begin(), outputs.end(), chosen.toStdString());
    if (found != outputs.end()) {
      device = static_cast<std::uint32_t>(found - outputs.begin());
    } else {
      SetMessageText(chosen + tr(" is not available; the default output plays."));
    }
  }
  MWaveOut1.SetDeviceID(device);
}

void TFZimba::ListOutputs() {
  OutputDevice1->clear();
  const QString chosen = ReadSetting(QStringLiteral("OutputDevice"));
  auto* group = new QActionGroup(OutputDevice1);
  const auto add = [&](const QString& caption, const QString& name, bool available) {
    QAction* item = OutputDevice1->addAction(caption);
    item->setCheckable(true);
    item->setChecked(name == chosen);
    item->setEnabled(available);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [name] { WriteSetting(QStringLiteral("OutputDevice"), name); });
  };
  add(tr("default"), QString(), true);
  bool chosenListed = chosen.isEmpty();
  for (const std::string& output : MWaveOut1.OutputNames()) {
    const QString name = QString::fromStdString(output);
    add(name, name, true);
    chosenListed = chosenListed || name == chosen;
  }
  // A choice whose output is gone stays in sight, so it can be changed.
  if (!chosenListed) add(chosen + tr(" (not available)"), chosen, false);
}

void TFZimba::PrepareFairComparison(int channels) {
  fairInput_.reset();
  fairOutput_.reset();
  fairGainKnown_ = false;
  if (!FairComparison1->isChecked()) return;
  fairInput_ = std::make_unique<LoudnessMeter>(channels, LoudnessMeter::Extent::ShortTerm);
  fairOutput_ = std::make_unique<LoudnessMeter>(channels, LoudnessMeter::Extent::ShortTerm);
}

void TFZimba::CompareFairly(std::int16_t* samples, int frames, int channels) {
  if (!Control.FilterOff) {
    // Filtered: how much louder than the level alone would make it, over
    // the last three seconds of both.
    fairOutput_->Add(samples, static_cast<std::size_t>(frames));
    const double filtered = fairOutput_->ShortTerm();
    const double plain = fairInput_->ShortTerm() + 20 * std::log10(std::max(Control.FromSliders().Level, 1e-6));
    if (filtered > -70 && plain > -70) {
      fairGainDb_ = filtered - plain;
      fairGainKnown_ = true;
    }
    return;
  }
  if (!fairGainKnown_) return;
  const double gain = std::pow(10.0, fairGainDb_ / 20);
  for (int i = 0; i < frames * channels; ++i) {
    samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(samples[i] * gain), -32768L, 32767L));
  }
}
