#include "WindowPlayback.h"

#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "MyHSlide.h"
#include "Settings.h"
#include "TSeekBar.h"
#include "TSpectrumView.h"
#include "TStatusBar.h"
#include "WindowMessages.h"
#include "WindowView.h"

namespace {

// A window message's worth of event processing: everything pending, or the
// next event to arrive when nothing is.
void HandleOneMessage() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

// Keeps events coming while a wait runs: the window's own timer does not
// fire while its handler runs, and the first tick's open waits inside it.
// Its beat bounds each round's wait, so the rounds of a wait with nothing
// to wait for take milliseconds, not the window timer's 50 ms each.
class Heartbeat {
 public:
  Heartbeat() { timer_.start(5); }

 private:
  QTimer timer_;
};

// Frames of 44100 Hz as m:ss; minutes go on past the hour.
QString TimeText(std::int64_t frames) {
  const std::int64_t seconds = std::max<std::int64_t>(frames, 0) / 44100;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

WindowPlayback::WindowPlayback(WindowModel& model, WindowView& view, WindowMessages& messages)
    : model_(model),
      view_(view),
      messages_(messages),
      chain_(model.Source),
      shaper_(chain_.Late()),
      spectrum_(chain_.Late().Tap(), kSpectrumBands, 44100) {
  MWaveOut1.SetShaper(&shaper_);
  ShowSpectrum(view_.ViewSpectro1->isChecked());
  model_.Control.ParametersApplied = [this] { chain_.Publish(); };
  MWaveOut1.SetChannnels(mwStereo);
  MWaveOut1.SetBitsPerSample(16);
  MWaveOut1.SetBufSize1(4096);
  MWaveOut1.SetBlocks1(4);
  MWaveOut1.OnNewData = [this](TMWaveS& sender, std::int32_t siz, TMWaveHDR& block, bool& uf) {
    MWaveOut1NewData(sender, siz, block, uf);
  };
  MWaveOut1.OnDataEnd = [this](TMWaveOut& sender) { MWaveOut1DataEnd(sender); };
  MWaveOut1.OnDeviceLost = [this](TMWaveOut&) { OutputLost(); };
  MWaveOut1.ShowError = [this](const std::exception& error) {
    messages_.Services().ShowMessage(&messages_.Window(), QString(), QString::fromLocal8Bit(error.what()));
  };
}

WindowPlayback::~WindowPlayback() {
  model_.Control.ParametersApplied = nullptr;
  MWaveOut1.OnNewData = nullptr;
  MWaveOut1.OnDataEnd = nullptr;
  MWaveOut1.OnDeviceLost = nullptr;
  MWaveOut1.SetEnabled(false);
}

bool WindowPlayback::EnableDevice() {
  // The device asks for its first blocks as soon as it is open, so a
  // request for data tells that it opened, even when the whole source fit
  // in those blocks and playback is already over.
  deviceAskedForData_ = false;
  MWaveOut1.SetEnabled(true);
  return deviceAskedForData_ || MWaveOut1.Enabled();
}

void WindowPlayback::PlayStart() {
  view_.SetMessageText(QString());
  model_.ApplyFilterMode(view_.FilterModeOne());
  messages_.BeginOperation();
  try {
    model_.StopRequested = false;
    const Engine::PcmFormat format = model_.Source.BlockFormat();
    MWaveOut1.AssignFormat(format.Channels, format.SamplesPerSec, format.BitsPerSample);
    if (model_.Source.IsDecoded()) {
      // The decoder is opened anew at the start, where it can still refuse.
      if (model_.Source.Position() == 0 && !model_.Source.Rewind().IsDone()) {
        view_.SetMessageText(tr("acm is unsupport"));
        return;
      }
    } else {
      MWaveOut1.SetBufSize1(static_cast<std::uint16_t>(MWaveOut1.SamplesPerSec() / 10));
    }
    ChooseOutput();
    SettleBuffer();
    starvationsSeen_ = 0;
    seekFading_ = false;
    chain_.Start(model_.Control, format.Channels, view_.FairComparison1->isChecked());
    shaper_.Channels = format.Channels == 1 ? 1 : 2;
    spectrum_.SetSampleRate(MWaveOut1.SamplesPerSec());
    spectrumRunning_ = chain_.Late().Tap().Enabled();
    clipsShown_ = 0;
    // The state word changes before the device opens: a source that ends
    // within the first blocks has already said "stop" when enabling returns.
    const QString previousState = view_.StatusBar1->PanelText(1);
    view_.SetStateText(tr("play"));
    if (!EnableDevice()) {
      view_.SetStateText(previousState);
      view_.SetMessageText(tr("wave device can not open"));
    }
  } catch (const std::exception&) {
    view_.SetMessageText(tr("wave device can not open"));
  }
}

void WindowPlayback::MWaveOut1NewData(TMWaveS& Sender, std::int32_t Siz, TMWaveHDR& Dhdr, bool& uf) {
  deviceAskedForData_ = true;
  // Nothing more is read once a stop is asked: what the device holds is
  // fading out, and the next Play reads from where the sound stopped.
  if (model_.StopRequested) return;
  const int channels = Sender.Channnels() == mwStereo ? 2 : 1;
  ShowClipsHeard();
  const WaveDevice* device = MWaveOut1.DeviceHandle();
  const bool starved = device && device->Starvations() > 0;
  calmFrames_ = starved ? 0 : calmFrames_ + Siz;
  if (StarvingAgain() && bufferFrames_ < kLargestBufferFrames && !growing_) {
    growing_ = true;
    QTimer::singleShot(0, &messages_.Window(), [this] { GrowBuffer(); });
  }
  // While a seek fades the sound out, the device holds blocks from the old
  // place: the reader goes on there until the device lets go of them.
  if (!seekFading_) {
    if (const std::optional<std::int64_t> seek = std::exchange(pendingSeek_, std::nullopt)) {
      if (!MoveTo(*seek)) return;
      // A fresh start there, as Play gives one.
      model_.ApplyFilterMode(view_.FilterModeOne());
      chain_.Start(model_.Control, channels, view_.FairComparison1->isChecked());
      clipsShown_ = 0;
    }
  }
  const PlaybackChain::Block block = chain_.Next(Dhdr.Samples16(), Siz, channels);
  if (block.Result.IsFailed()) {
    messages_.ShowOnce(QString(), QString::fromLocal8Bit(block.Result.Reason().Text("\r\n")));
    return;
  }
  TagOf(Dhdr) = block.Tag;
  ShowPosition();
  uf = block.Frames > 0;
}

BlockTag& WindowPlayback::TagOf(TMWaveHDR& block) {
  int index = 0;
  while (index + 1 < TMWaveS::kMaxBlocks && MWaveOut1.Blocks(index) != &block) ++index;
  BlockTag& tag = tags_[static_cast<std::size_t>(index)];
  block.Header.User = reinterpret_cast<std::uintptr_t>(&tag);
  return tag;
}

void WindowPlayback::Shaper::Shape(const WaveHeader& block, std::uint32_t offset, std::byte* out,
                                   std::uint32_t bytes) noexcept {
  const auto* tag = reinterpret_cast<const BlockTag*>(block.User);
  if (!tag) return;
  const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(Channels);
  late_.Shape(reinterpret_cast<std::int16_t*>(out), static_cast<int>(bytes / frameBytes), *tag,
              static_cast<int>(offset / frameBytes));
}

bool WindowPlayback::StarvingAgain() {
  const WaveDevice* device = MWaveOut1.DeviceHandle();
  const std::uint32_t starvations = device ? device->Starvations() : 0;
  if (starvations <= starvationsSeen_) return false;
  const bool recent = sinceStarvation_.isValid() && sinceStarvation_.elapsed() < kStarvationSeconds * 1000;
  recentStarvations_ = (recent ? recentStarvations_ : 0) + static_cast<int>(starvations - starvationsSeen_);
  starvationsSeen_ = starvations;
  sinceStarvation_.start();
  return recentStarvations_ >= 2;
}

void WindowPlayback::GrowBuffer() {
  growing_ = false;
  if (!Playing() || model_.Busy()) return;
  // The device's own choice is about 25 ms, 1102 frames at 44100 Hz.
  bufferFrames_ = bufferFrames_ == 0 ? 2048 : 2 * bufferFrames_;
  MWaveOut1.SetBufferFrames(bufferFrames_);
  calmFrames_ = 0;
  recentStarvations_ = 0;
  StopAndWait();
  PlayStart();
  view_.SetMessageText(tr("The sound system could not keep up; playing with a buffer of %1 ms.")
                           .arg(bufferFrames_ * 1000 / std::max<std::uint32_t>(MWaveOut1.SamplesPerSec(), 1)));
}

void WindowPlayback::SettleBuffer() {
  const std::int64_t calm = std::exchange(calmFrames_, 0);
  if (bufferFrames_ == 0 || calm < kSettleSeconds * std::int64_t{MWaveOut1.SamplesPerSec()}) return;
  bufferFrames_ = bufferFrames_ > 2048 ? bufferFrames_ / 2 : 0;
  MWaveOut1.SetBufferFrames(bufferFrames_);
}

void WindowPlayback::ShowClipsHeard() {
  const LiveStage& late = chain_.Late();
  const std::uint32_t clips = late.Clips();
  if (clips == clipsShown_) return;
  clipsShown_ = clips;
  view_.LightOverflowLamp();
  MarkClipAt(late.LastClipFrame());
}

void WindowPlayback::MWaveOut1DataEnd(TMWaveOut&) {
  ShowClipsHeard();
  seekFading_ = false;
  const std::optional<std::int64_t> seek = std::exchange(pendingSeek_, std::nullopt);
  if (seek && MoveTo(*seek) && !model_.StopRequested) {
    // The device ran out before it asked for a block from the new place
    // (the source had ended): playback starts again there, once this
    // handler has let the device go.
    QTimer::singleShot(0, &messages_.Window(), [this] {
      if (!Playing() && !model_.Busy()) PlayStart();
    });
  } else if (!seek && model_.Source.AtEnd()) {
    RewindReader();
    ShowPosition();
  }
  AwaitingEnd = false;
  view_.SetStateText(tr("stop"));
  MWaveOut1.SetEnabled(false);
  ShowPosition();
}

void WindowPlayback::OutputLost() {
  const QString chosen = ReadSetting(QStringLiteral("OutputDevice"));
  lostOutput_ = chosen;
  pendingSeek_.reset();
  seekFading_ = false;
  AwaitingEnd = false;
  MWaveOut1.SetEnabled(false);
  view_.SetStateText(tr("stop"));
  view_.SetMessageText(chosen.isEmpty()
                           ? tr("The sound output is gone; playback stopped.")
                           : chosen + tr(" is gone; playback stopped. Play goes on on the default output."));
}

void WindowPlayback::StopAndWait() {
  AwaitingEnd = MWaveOut1.Enabled();
  model_.StopRequested = true;
  struct ClearStopRequest {
    bool& flag;
    ~ClearStopRequest() { flag = false; }
  } clearStopRequest{model_.StopRequested};
  const Heartbeat heartbeat;
  std::optional<std::int64_t> resumeAt = std::exchange(pendingSeek_, std::nullopt);
  seekFading_ = false;
  if (MWaveOut1.Enabled() && !closing_) {
    LiveStage& late = chain_.Late();
    late.RequestStop();
    // The fade-out takes one of the device's pieces; the bound is for a
    // device that stopped asking.
    QElapsedTimer waited;
    waited.start();
    while (MWaveOut1.Enabled() && !late.Silent() && waited.elapsed() < kStopWaitMilliseconds) HandleOneMessage();
    if (late.Silent() && MWaveOut1.Enabled()) {
      if (!resumeAt) resumeAt = late.StopFrame();
      // The faded end is still on its way through the sound system.
      while (waited.elapsed() < kStopWaitMilliseconds / 4) HandleOneMessage();
    }
  }
  for (int i = 0; i < 11; ++i) HandleOneMessage();
  const bool wasPlaying = MWaveOut1.Enabled();
  MWaveOut1.SetEnabled(false);
  ShowClipsHeard();
  if (wasPlaying) {
    AwaitingEnd = false;
    view_.SetStateText(tr("stop"));
  }
  if (resumeAt) MoveTo(*resumeAt);
}

void WindowPlayback::Stop() {
  model_.StopRequested = true;
  if (MWaveOut1.Enabled()) StopAndWait();
}

void WindowPlayback::Rewind() {
  model_.StopRequested = true;
  if (MWaveOut1.Enabled()) StopAndWait();
  RewindReader();
  ShowPosition();
}

void WindowPlayback::Close() {
  model_.StopRequested = true;
  closing_ = true;
}

void WindowPlayback::RewindReader() {
  const TaskResult rewound = model_.Source.Rewind();
  if (rewound.IsFailed()) view_.ShowFailure(rewound);
}

int WindowPlayback::ProgressPercent() {
  if (model_.StopRequested) return 0;
  return model_.Source.Progress();
}

std::int64_t WindowPlayback::ShownFrame() {
  if (pendingSeek_) return *pendingSeek_;
  // The reader runs a few blocks ahead of what is heard.
  return Playing() ? HeardFrame() : model_.Source.PositionFrames();
}

void WindowPlayback::ShowPosition() {
  Engine& source = model_.Source;
  const std::int64_t length = source.LengthFrames();
  const std::int64_t shown = ShownFrame();
  const bool fromFrames = (Playing() || pendingSeek_) && length > 0;
  view_.ProgressBar1->setValue(fromFrames ? static_cast<int>(std::clamp<std::int64_t>(shown * 100 / length, 0, 100))
                                          : source.Progress());
  const QString text = TimeText(shown) + QStringLiteral(" / ") + TimeText(length);
  if (view_.TimeReadout->text() != text) view_.TimeReadout->setText(text);
}

bool WindowPlayback::CanSeek() const { return !model_.Busy() && model_.Source.HasSource(); }

void WindowPlayback::SeekTo(std::int64_t frame) {
  if (!CanSeek()) return;
  frame = std::max<std::int64_t>(frame, 0);
  if (MWaveOut1.Enabled()) {
    pendingSeek_ = frame;
    if (!seekFading_) {
      seekFading_ = true;
      chain_.Late().RequestStop();
      seekWait_.start();
      QTimer::singleShot(1, &messages_.Window(), [this] { FinishSeek(); });
    }
    ShowPosition();
    return;
  }
  MoveTo(frame);
}

void WindowPlayback::FinishSeek() {
  if (!seekFading_ || !MWaveOut1.Enabled()) return;
  if (!chain_.Late().Silent() && seekWait_.elapsed() < kStopWaitMilliseconds) {
    QTimer::singleShot(1, &messages_.Window(), [this] { FinishSeek(); });
    return;
  }
  seekFading_ = false;
  // The blocks come back as done and are filled from the new place.
  MWaveOut1.ResetDevice();
}

bool WindowPlayback::MoveTo(std::int64_t frame) {
  const TaskResult moved = model_.Source.Seek(frame);
  if (moved.IsFailed()) view_.ShowFailure(moved);
  ShowPosition();
  return moved.IsDone();
}

void WindowPlayback::StepSeek(int steps, bool toStart) {
  if (!CanSeek()) return;
  constexpr std::int64_t kStepFrames = 5 * 44100;
  const std::int64_t from = ShownFrame();
  SeekTo(toStart ? 0 : std::max<std::int64_t>(from + steps * kStepFrames, 0));
}

void WindowPlayback::PreviewSeek(double fraction) {
  if (!CanSeek()) return;
  const std::int64_t length = model_.Source.LengthFrames();
  view_.ProgressBar1->setValue(static_cast<int>(fraction * 100));
  view_.TimeReadout->setText(TimeText(static_cast<std::int64_t>(fraction * double(length))) + QStringLiteral(" / ") +
                             TimeText(length));
}

WindowPlayback::ClipSettings WindowPlayback::CurrentClipSettings() const {
  const QAction* modeOne = view_.FilterModeOne();
  return {view_.TrackBar1->Position(), view_.TrackBar2->Position(), view_.TrackBar3->Position(),
          model_.Control.FilterOff, modeOne && modeOne->isChecked()};
}

void WindowPlayback::MarkClip() { MarkClipAt(-1); }

void WindowPlayback::MarkClipAt(std::int64_t frame) {
  const ClipSettings now = CurrentClipSettings();
  if (now != clipSettings_) {
    view_.ProgressBar1->ClearClipMarks();
    clipSettings_ = now;
  }
  const std::int64_t length = model_.Source.LengthFrames();
  view_.ProgressBar1->AddClipMark(frame >= 0 && length > 0 ? std::min(double(frame) / double(length), 1.0)
                                                           : model_.Source.ReadFraction());
}

WindowPlayback::ClipMarks WindowPlayback::SavedClipMarks() const {
  return {view_.ProgressBar1->ClipMarks(), clipSettings_};
}

void WindowPlayback::RestoreClipMarks(const ClipMarks& saved) {
  view_.ProgressBar1->SetClipMarks(saved.Marks);
  clipSettings_ = saved.Settings;
}

void WindowPlayback::ForgetStaleClipMarks() {
  if (view_.ProgressBar1->ClipMarkCount() > 0 && CurrentClipSettings() != clipSettings_) {
    view_.ProgressBar1->ClearClipMarks();
  }
}

void WindowPlayback::ChooseOutput() {
  const QString chosen = ReadSetting(QStringLiteral("OutputDevice"));
  std::uint32_t device = WaveDevice::kDefaultDevice;
  if (!chosen.isEmpty() && chosen == lostOutput_) {
    // The sound system may still list it for a while after taking it away.
    view_.SetMessageText(chosen + tr(" is not available; the default output plays."));
  } else if (!chosen.isEmpty()) {
    const std::vector<std::string> outputs = MWaveOut1.OutputNames();
    const auto found = std::find(outputs.begin(), outputs.end(), chosen.toStdString());
    if (found != outputs.end()) {
      device = static_cast<std::uint32_t>(found - outputs.begin());
    } else {
      view_.SetMessageText(chosen + tr(" is not available; the default output plays."));
    }
  }
  MWaveOut1.SetDeviceID(device);
}

void WindowPlayback::ListOutputs() {
  QMenu* menu = view_.OutputDevice1;
  menu->clear();
  const QString chosen = ReadSetting(QStringLiteral("OutputDevice"));
  auto* group = new QActionGroup(menu);
  const auto add = [&](const QString& caption, const QString& name, bool available) {
    QAction* item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(name == chosen);
    item->setEnabled(available);
    group->addAction(item);
    QObject::connect(item, &QAction::triggered, menu, [this, name] {
      WriteSetting(QStringLiteral("OutputDevice"), name);
      lostOutput_.reset();
    });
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

void WindowPlayback::ShowSpectrum(bool shown) {
  chain_.Late().Tap().SetEnabled(shown);
  spectrumRunning_ = shown && Playing();
  ShowSpectrumOrInformation();
}

void WindowPlayback::TickSpectrum() {
  if (spectrumRunning_) RefreshSpectrum();
}

void WindowPlayback::RefreshSpectrum() {
  if (spectrum_.Refresh()) {
    spectrumSource_ = model_.Source.Path();
    view_.Spectrum1->SetLevels(spectrum_.Heard(), spectrum_.Incoming());
  } else if (!Playing()) {
    // The last of the sound is pictured; nothing comes until the next Play.
    spectrumRunning_ = false;
  }
  ShowSpectrumOrInformation();
}

void WindowPlayback::ForgetSpectrum() {
  spectrum_.Forget();
  ShowSpectrumOrInformation();
}

void WindowPlayback::ShowSpectrumOrInformation() {
  // A picture is of the source that was heard: another one opened (or the
  // one shown closed) brings back the information.
  const Engine& source = model_.Source;
  if (spectrum_.HasPicture() &&
      (model_.Activity == WindowActivity::Opening || !source.HasSource() || source.Path() != spectrumSource_)) {
    spectrum_.Forget();
  }
  const bool shown = view_.ViewSpectro1->isChecked() && spectrum_.HasPicture();
  if (view_.Spectrum1->isHidden() == shown) view_.Spectrum1->setVisible(shown);
}
