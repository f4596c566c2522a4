// The window's playback: the device and what feeds it, Play, Stop and
// Rewind, seeking from the bar, the position and the clip marks shown there,
// the fair comparison, the choice of output and the spectrum of what is
// heard. The sound comes from the engine's playback chain: this part reads
// ahead into the device's blocks, and the chain's late stage shapes each
// piece the device plays (fade, filter, gain), so that the controls, a stop
// and a seek are heard at once.
//
// The device's block requests and its end arrive on the GUI thread, also
// while StopAndWait lets events run.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HeardSpectrum.h"
#include "PlaybackChain.h"
#include "TMWaveOut.h"
#include "WindowModel.h"

class WindowMessages;
class WindowView;

class WindowPlayback {
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 public:
  WindowPlayback(WindowModel& model, WindowView& view, WindowMessages& messages);
  // The device calls back into this part; it stops first.
  ~WindowPlayback();
  WindowPlayback(const WindowPlayback&) = delete;
  WindowPlayback& operator=(const WindowPlayback&) = delete;

  TMWaveOut MWaveOut1;
  // StopAndWait waits for the playback's end.
  bool AwaitingEnd = false;

  bool Playing() const { return MWaveOut1.Enabled(); }
  // The source frame after the last one the device has played.
  std::int64_t HeardFrame() { return chain_.Late().HeardFrame(); }
  // The frame shown on the bar and the one seek steps count from: a seek
  // on its way, else the place being heard while playing, else the
  // reader's place.
  std::int64_t ShownFrame();

  // Starts playing the open source where it stands.
  void PlayStart();
  // Stops playback: the sound fades out within milliseconds, the device
  // closes, and the next Play goes on from the first frame not heard
  // whole. Lets pending events run.
  void StopAndWait();
  // The Stop and Rewind commands.
  void Stop();
  void Rewind();
  // The window closes: a stop that comes now is not faded.
  void Close();

  // Goes to `frame` of the source. Stopped, the reader moves at once.
  // Playing, the sound fades out, the device lets go of the blocks it
  // holds, and playback goes on from there with a fresh filter and a
  // fade-in.
  void SeekTo(std::int64_t frame);
  // Seek steps of five seconds each, from the bar's keys; steps that come
  // before the last one was heard add up.
  void StepSeek(int steps, bool toStart);
  // Where a press on the bar at `fraction` of its length would go, shown
  // before the seek.
  void PreviewSeek(double fraction);

  // Back to the source's first frame; a reader that cannot go back says
  // why in status panel 0.
  void RewindReader();
  // 0 to 100; 0 while a stop is requested.
  int ProgressPercent();
  // The position on the bar and in the time readout: while playing, the
  // place being heard.
  void ShowPosition();

  // A clip at the place being read, on the bar.
  void MarkClip();
  // A clip at `frame` of the source.
  void MarkClipAt(std::int64_t frame);
  // Marks stand for the settings they were made with; once a setting
  // changes, they go.
  void ForgetStaleClipMarks();
  // The marks and the settings they stand for, as they are now; a task that
  // writes nothing puts them back as they were before it.
  struct ClipSettings {
    int Level, Amount, Balance;
    bool FilterOff, Mode1;
    bool operator==(const ClipSettings&) const = default;
  };
  struct ClipMarks {
    std::vector<bool> Marks;
    ClipSettings Settings;
  };
  ClipMarks SavedClipMarks() const;
  void RestoreClipMarks(const ClipMarks& saved);

  // Lists the outputs in the Output menu, the chosen one checked.
  void ListOutputs();

  // The information panel shows the spectrum of what is heard, a new
  // picture on each of the window's ticks while playing; stopped, the last picture of the open
  // source stays, and before anything of it was heard, the file's
  // information does.
  void ShowSpectrum(bool shown);
  // The window's tick: the newest picture, while playing. The tick that
  // moves the position bar brings it, so the picture costs no wakeup and
  // no showing of its own.
  void TickSpectrum();
  // Shows the spectrum or the information, whichever is due now.
  void ShowSpectrumOrInformation();
  // A file was opened, the same one again included: its information shows
  // until some of it is heard.
  void ForgetSpectrum();

 private:
  void MWaveOut1NewData(TMWaveS& Sender, std::int32_t Siz, TMWaveHDR& Dhdr, bool& uf);
  void MWaveOut1DataEnd(TMWaveOut& Sender);
  // The sound system took the output away while it played: playback stops
  // where it is, says so, and the next Play takes the default output.
  void OutputLost();
  // Opens the device for the prepared playback; false when it could not.
  bool EnableDevice();
  // Points the device at the chosen output; one that is gone gives the
  // default output and a message.
  void ChooseOutput();
  bool CanSeek() const;
  // Ends the fade-out of a seek while playing: the device gives back what
  // it holds, and its next request reads from the new place.
  void FinishSeek();
  // Lights the lamp and marks the bar for clips the late stage heard.
  void ShowClipsHeard();
  // Counts the device's new starvations; true when the sound system ran
  // dry twice within kStarvationSeconds, which a lone stall of the whole
  // system (that a larger buffer would not have helped) does not do.
  bool StarvingAgain();
  // The sound system keeps running dry: playback goes on from where it is
  // with a buffer twice as large, up to kLargestBufferFrames, and says so.
  void GrowBuffer();
  // A busy spell passes: a Play after kSettleSeconds played without
  // starving tries a buffer half as large, down to the device's own choice.
  void SettleBuffer();

  // Where the device's pieces go to be shaped: the late stage, told of each
  // block by the tag the block's header points at.
  class Shaper final : public PieceShaper {
   public:
    explicit Shaper(LiveStage& late) : late_(late) {}
    void Shape(const WaveHeader& block, std::uint32_t offset, std::byte* out, std::uint32_t bytes) noexcept override;
    int Channels = 2;

   private:
    LiveStage& late_;
  };
  // The tag of the ring's block `block`, which its header points at.
  BlockTag& TagOf(TMWaveHDR& block);
  // Moves the reader to `frame` and shows it; false, with the reason shown,
  // when it could not.
  bool MoveTo(std::int64_t frame);

  ClipSettings CurrentClipSettings() const;
  // A new picture of what is heard, when something new was.
  void RefreshSpectrum();

  WindowModel& model_;
  WindowView& view_;
  WindowMessages& messages_;
  PlaybackChain chain_;
  Shaper shaper_;
  std::array<BlockTag, TMWaveS::kMaxBlocks> tags_{};
  std::uint32_t clipsShown_ = 0;
  // A seek while playing waits for the sound to fade out.
  bool seekFading_ = false;
  QElapsedTimer seekWait_;
  // How long a stop or a seek waits for the sound to fade out.
  static constexpr int kStopWaitMilliseconds = 120;
  // The sound system's buffer: the device's own choice (about 25 ms) until
  // it starves.
  static constexpr std::uint32_t kLargestBufferFrames = 4096;
  std::uint32_t bufferFrames_ = 0;
  bool growing_ = false;
  static constexpr std::int64_t kSettleSeconds = 30;
  static constexpr int kStarvationSeconds = 10;
  std::uint32_t starvationsSeen_ = 0;  // of the device open now
  int recentStarvations_ = 0;
  QElapsedTimer sinceStarvation_;
  // Frames read for the device since it opened, as long as it never starved.
  std::int64_t calmFrames_ = 0;
  // The window closes: stops are not faded.
  bool closing_ = false;
  ClipSettings clipSettings_{};
  bool deviceAskedForData_ = false;
  // Where playback goes on, taken by the next block the device asks for.
  std::optional<std::int64_t> pendingSeek_;
  HeardSpectrum spectrum_;
  // The source the picture is of.
  std::string spectrumSource_;
  // New pictures may come: from Play until the last of the sound is pictured.
  bool spectrumRunning_ = false;
  // Two a pixel across the panel.
  static constexpr int kSpectrumBands = 96;
  // The chosen output the sound system took away; the default output plays
  // instead until an output is chosen again.
  std::optional<QString> lostOutput_;
};
