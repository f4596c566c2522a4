/*
 * Works on one opened source: opens it, seeks and reads blocks for playback, and scans, measures
 * or converts it whole. Open has to succeed before there is anything to work on, and a failed
 * playback read drops the source again. The whole-file operations hold busy_, which turns away a
 * second one and a new Open. Each notes the report count, runs the source through the filter and
 * lets EndOfReading judge the outcome. While ConvertLoop reads on its own thread, position,
 * progress and length come from the mark of the block in hand instead of the reader.
 */
#include "Engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "EnhanceFilter.h"
#include "LevelScan.h"
#include "PendingOutput.h"
#include "TruePeakLimiter.h"

namespace {

// Sets a flag for as long as it lives.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  // Clears the flag instead of restoring its earlier value, so an inner scope on the same flag
  // would end the outer one's hold. The operations here return when busy_ is set before they make
  // a scope.
  ~FlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

// An unset hook counts as a no; calling an empty std::function would throw.
bool Asked(const std::function<bool()>& question) { return question && question(); }

ErrorParts Busy(const std::string& path) { return {path, "must wait until the running operation ends", {}}; }

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string EarlyEndText(const EarlyEnd& end) {
  // A rate of zero is raised to 1 so that the divisions stay finite. At 44100 per second, 66150
  // frames read of 88200 announced give "only 1.500 s of the 2.000 s".
  const double rate = std::max<double>(end.SamplesPerSec, 1);
  const std::string read = Seconds(static_cast<double>(end.FramesRead) / rate);
  // A negative announced length means there is no total to compare with, so only the part that was
  // read is named.
  if (end.FramesAnnounced < 0) return "is damaged: its end could not be read, and " + read + " came before it";
  return "is damaged or cut short: only " + read + " of the " +
         Seconds(static_cast<double>(end.FramesAnnounced) / rate) + " it announces could be read";
}

// The duration leads when it is known, as in "1.000 s (176400 bytes)"; otherwise the bytes stand
// alone.
std::string MissingDataText(const MissingData& missing) {
  const std::string bytes = std::to_string(missing.Bytes) + " bytes";
  return "is cut short: its data chunk runs " +
         (missing.Seconds > 0 ? Seconds(missing.Seconds) + " (" + bytes + ")" : bytes) +
         " past the end of the file; what is there was read";
}

}  // namespace

Engine::Engine() {
  // The callback keeps this engine's address, so the engine must stay where it was built for as
  // long as the decoder can report.
  readers_.MacmMP3In1.Mp3.OnReport = [this](const std::string& caption, const std::string& text) {
    // Counted even when the report is held or no reporter is set: the operations compare this
    // count with an earlier one to learn whether the stage complained.
    ++reports_;
    if (holdReports_) {
      // During a ConvertLoop task reports arise on the reading thread while DeliverReports empties
      // the list on the caller's thread, hence the lock. Holding them also keeps reporter_ off the
      // reading thread.
      const std::lock_guard lock(heldReportsLock_);
      heldReports_.emplace_back(caption, text);
    } else if (reporter_) {
      reporter_(caption, text);
    }
  };
}

// ---- Opening ----

Engine::OpenResult Engine::CanOpen(const std::string& path) const {
  if (busy_) return {Opened::Busy, Busy(path)};
  struct stat info {};
  // Each failure of stat ends here, a folder on the way that may not be searched as well as a
  // missing file. Since stat follows links, a link is judged by what it points to.
  if (::stat(path.c_str(), &info) != 0) return {Opened::NotFound, {}};
  if (S_ISDIR(info.st_mode)) return {Opened::NotRegular, {path, "is a folder", {}}};
  if (!S_ISREG(info.st_mode)) return {Opened::NotRegular, {path, "is not a regular file", {}}};
  return {Opened::Ready, {}};
}

Engine::OpenResult Engine::Open(const std::string& path, const std::atomic<bool>* stop) {
  if (OpenResult refusal = CanOpen(path); refusal.Status != Opened::Ready) return refusal;
  // From here the former source is given up, even if the load fails. A refusal by CanOpen above
  // leaves it in place.
  hasSource_ = false;
  path_.clear();
  ErrorParts reason;
  readers_.MacmMP3In1.SetStopFlag(stop);
  readers_.MWaveFile1.SetStopFlag(stop);
  const SourceReaders::Opened loaded = readers_.Load(path, reason);
  // The flag belongs to the caller and need not outlive this call, so the readers give it back
  // once the load returns.
  readers_.MacmMP3In1.SetStopFlag(nullptr);
  readers_.MWaveFile1.SetStopFlag(nullptr);
  // The flag is read again to tell a stop from a real failure. A load that finished before the
  // stop took effect still counts as opened.
  if (loaded != SourceReaders::Opened::Ready && stop && *stop) return {Opened::Stopped, {path, "was stopped", {}}};
  switch (loaded) {
    case SourceReaders::Opened::Ready:
      break;
    case SourceReaders::Opened::NotFound:
      return {Opened::NotFound, {}};
    case SourceReaders::Opened::CannotOpen:
      return {Opened::CannotOpen, reason};
  }
  hasSource_ = true;
  path_ = path;
  positionFrames_ = 0;
  // Negative means not yet known exactly. ReadBlock fills it in when playback reaches the end;
  // until then LengthFrames gives an estimate.
  lengthFrames_ = -1;
  openedStamp_ = readers_.Stamp();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  return {Opened::Ready, {}};
}

// Compares device and inode instead of names, so the source is recognised through a link or
// another spelling of its path. False without a source or when the path cannot be examined.
bool Engine::IsSourceFile(const std::string& path) const {
  struct stat info {};
  return hasSource_ && ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

// ---- Playback ----

Engine::PcmFormat Engine::BlockFormat() const {
  const TMacmMP3In& decoded = readers_.MacmMP3In1;
  if (readers_.IsMp3Source) {
    return {decoded.outChannels(), decoded.outSamplesPerSec(), static_cast<std::uint16_t>(decoded.outBitsPerSample())};
  }
  const TMWaveFile& wave = readers_.MWaveFile1;
  return {wave.Channels(), static_cast<std::uint32_t>(wave.SamplesPerSec()),
          static_cast<std::uint16_t>(wave.BitsPerSample())};
}

// During a task the mark of the block last taken by the filter answers, because the reader is
// ahead of it and belongs to the reading thread. Before the first block the mark is all zeros.
std::int64_t Engine::Position() { return taskMark_ ? taskMark_->Position : readers_.Reader().DataPosition(); }

int Engine::Progress() {
  if (taskMark_) return taskMark_->Progress;
  return hasSource_ ? readers_.Reader().Progress() : 0;
}

int Engine::Channels() const {
  return readers_.IsMp3Source ? readers_.MacmMP3In1.outChannels() : readers_.MWaveFile1.Channels();
}

bool Engine::AtEnd() const {
  return readers_.IsMp3Source ? readers_.MacmMP3In1.EndOfData() : readers_.MWaveFile1.EndOfData();
}

TaskResult Engine::Rewind() {
  if (!hasSource_) return TaskResult::Done();
  positionFrames_ = 0;
  // Taken before Restart, so that RewindFailure can tell whether the stage reported something
  // during this very attempt.
  const int reportsBefore = reports_;
  try {
    if (readers_.Reader().Restart()) return TaskResult::Done();
  } catch (const std::exception& error) {
    return TaskResult::Failed(ExplainError(error, path_));
  }
  return RewindFailure(reportsBefore);
}

double Engine::ReadFraction() {
  if (!hasSource_) return 0;
  TMWaveInFl& reader = readers_.Reader();
  const std::int64_t length = taskMark_ ? taskMark_->Length : reader.DataLength();
  const std::int64_t position = taskMark_ ? taskMark_->Position : reader.DataPosition();
  // An unknown or empty length gives 0 instead of a division by zero. Position 250 of 1000 gives
  // 0.25, and a position past the length is held at 1.0.
  if (length <= 0 || position < 0) return 0;
  return std::min(1.0, static_cast<double>(position) / static_cast<double>(length));
}

// Prefers the exact length found by playing to the end, then the value TaskScope took before the
// loop began, and only then asks the readers. Asking them during a task would touch the source
// from the wrong thread. An estimate that fails counts as 0.
std::int64_t Engine::LengthFrames() {
  if (!hasSource_) return 0;
  if (lengthFrames_ >= 0) return lengthFrames_;
  if (taskMark_) return taskLength_;
  try {
    return std::max<std::int64_t>(readers_.EstimatedFrames(), 0);
  } catch (const std::exception&) {
    return 0;
  }
}

// A wave file jumps straight to the frame, held within its length. An MP3 source is rewound and
// decoded up to the frame with the samples dropped, so the cost grows with the distance from the
// start.
TaskResult Engine::Seek(std::int64_t frame) {
  if (!hasSource_) return TaskResult::Failed({{}, "No file is open", {}});
  frame = std::max<std::int64_t>(frame, 0);
  if (!readers_.IsMp3Source) {
    TMWaveFile& wave = readers_.MWaveFile1;
    const std::int64_t target = std::min(frame, wave.TotalFrames());
    if (!wave.SeekFrame(target)) return TaskResult::Failed({path_, "can not be read from there", {}});
    positionFrames_ = target;
    return TaskResult::Done();
  }
  TaskResult rewound = Rewind();
  if (!rewound.IsDone()) return rewound;
  TMacmMP3In& decoded = readers_.MacmMP3In1;
  const int channels = std::max<int>(decoded.outChannels(), 1);
  std::vector<std::int16_t> dropped(8192);
  const int framesPerRead = static_cast<int>(dropped.size()) / channels;
  try {
    while (positionFrames_ < frame) {
      // In stereo the 8192 samples hold 4096 frames, so with full reads frame 10000 is reached in
      // steps of 4096, 4096 and 1808.
      const int want = static_cast<int>(std::min<std::int64_t>(framesPerRead, frame - positionFrames_));
      // The reader takes the last index to fill, not a count: 1808 stereo frames are 3616 samples,
      // hence index 3615.
      const int got = decoded.ReadSamples(dropped.data(), want * channels - 1);
      // A target past the end is no error; the position stays at the last frame that could be
      // decoded.
      if (got <= 0) break;
      positionFrames_ += got;
    }
  } catch (const std::exception& error) {
    return TaskResult::Failed(ExplainError(error, path_));
  }
  return TaskResult::Done();
}

Engine::Block Engine::ReadBlock(std::int16_t* buffer, int lastIndex, bool stereo) {
  // The layout check throws inside the try, so a mismatch closes both readers and drops the source
  // just as a read error does.
  try {
    // The buffer holds frames of the caller's layout; a reader in another
    // layout would write past it.
    if ((Channels() == 2) != stereo) throw std::runtime_error("the playback format no longer matches the source");
    const int frames = readers_.IsMp3Source ? readers_.MacmMP3In1.ReadSamples(buffer, lastIndex)
                                            : readers_.MWaveFile1.ReadBlock16(buffer, lastIndex, stereo);
    positionFrames_ += frames;
    // Only an empty read at a proper end fixes the exact length. Data that stopped early must not,
    // or the shortened count would pass for the file's length.
    if (frames == 0 && AtEnd() && !readers_.DataIncomplete()) lengthFrames_ = positionFrames_;
    return {frames, TaskResult::Done()};
  } catch (const std::exception& error) {
    // A reader that failed mid-stream cannot be trusted to go on; the next
    // operation asks for a file again.
    readers_.MacmMP3In1.Close();
    readers_.MWaveFile1.Close();
    hasSource_ = false;
    return {0, TaskResult::Failed(ExplainError(error, path_))};
  }
}

// ---- Whole-file operations ----

// Holds the stage's reports and keeps where the reading is while a loop
// reads on its own thread; afterwards delivers what was held.
class Engine::TaskScope {
 public:
  explicit TaskScope(Engine& engine) : engine_(engine) {
    // Must come before taskMark_ is set: with a mark in place LengthFrames would hand back
    // taskLength_ itself, possibly left from an earlier task.
    engine_.taskLength_ = engine_.LengthFrames();
    engine_.taskMark_ = ReadMark{};
    engine_.holdReports_ = true;
  }
  // Also runs when the loop throws or the rewind fails, so held reports reach the user before the
  // operation returns its own error. Clearing the mark lets the reader answer for the position
  // again.
  ~TaskScope() {
    engine_.holdReports_ = false;
    engine_.taskMark_.reset();
    engine_.DeliverReports();
  }
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  Engine& engine_;
};

void Engine::DeliverReports() {
  std::vector<std::pair<std::string, std::string>> reports;
  {
    // The list is swapped out under the lock and delivered without it, so a slow reporter does not
    // hold up the reading thread. Without a reporter the reports are dropped.
    const std::lock_guard lock(heldReportsLock_);
    reports.swap(heldReports_);
  }
  if (reporter_) {
    for (const auto& [caption, text] : reports) reporter_(caption, text);
  }
}

// The returned hooks refer to `hooks` and `stopped`, so both must outlive the loop. StopRequested
// and BlockTaken wrap the caller's own; SourceFailed takes the place of the caller's.
ConvertHooks Engine::TaskHooks(const ConvertHooks& hooks, int reportsBefore, bool& stopped) {
  ConvertHooks guarded = hooks;
  // The assignment is meant: the answer goes to the loop and stays in `stopped`, from which
  // EndOfReading learns that the end was asked for.
  guarded.StopRequested = [&stopped, &hooks] { return stopped = Asked(hooks.StopRequested); };
  // On the reading thread, which alone touches the source meanwhile.
  guarded.SourceFailed = [this, reportsBefore] { return SourceFailedSince(reportsBefore); };
  guarded.BlockTaken = [this, &hooks](const ReadMark& mark) {
    // The mark is set before the reports and the caller's hook run, so that Position and Progress,
    // asked from either, already speak of this block.
    taskMark_ = mark;
    DeliverReports();
    if (hooks.BlockTaken) hooks.BlockTaken(mark);
  };
  return guarded;
}

bool Engine::SourceFailedSince(int reportsBefore) const {
  return reports_ > reportsBefore || readers_.DataIncomplete();
}

TaskResult Engine::IncompleteSource(int reportsBefore) const {
  // The stage has told the user what went wrong; a file that got shorter
  // under a direct read has told nobody.
  if (reports_ > reportsBefore || readers_.IsMp3Source) {
    return TaskResult::Failed({path_, "could not be converted to its end", {}}, true);
  }
  return TaskResult::Failed({path_, "has changed since it was opened", {}});
}

// When either stamp is missing there is nothing to compare, and the file counts as unchanged.
bool Engine::SourceChanged() const {
  const std::optional<FileStamp> now = readers_.Stamp();
  return openedStamp_ && now && *now != *openedStamp_;
}

TaskResult Engine::EndOfReading(int reportsBefore, bool stopped) const {
  // Checked first: a file written over in place may still read to its end
  // without an error, with other samples than those opened.
  if (SourceChanged()) return TaskResult::Failed({path_, "has changed since it was opened", {}});
  // Ranks above a stop, so that a failure is still told when both happened.
  if (SourceFailedSince(reportsBefore)) return IncompleteSource(reportsBefore);
  // Comes before the length checks, which would otherwise judge a reading that was cut off on
  // request.
  if (stopped) return TaskResult::Stopped();
  if (const std::optional<EarlyEnd> end = readers_.EndedBeforeAnnounced()) {
    return TaskResult::Failed({path_, EarlyEndText(*end), {}});
  }
  // Unlike an early end, a data chunk that runs past the end of the file still counts as done, and
  // the result carries what was missing.
  if (const std::optional<MissingData> missing = readers_.DataBeyondEnd()) {
    return TaskResult::DoneWithMissingData({path_, MissingDataText(*missing), {}}, *missing);
  }
  return TaskResult::Done();
}

// Tells three cases apart: the stage has already reported, a wave file that no longer rewinds and
// is taken as changed, and an MP3 source that failed without a report.
TaskResult Engine::RewindFailure(int reportsBefore) const {
  if (reports_ > reportsBefore) return TaskResult::Failed({path_, "could not be converted from its start", {}}, true);
  if (!readers_.IsMp3Source) return TaskResult::Failed({path_, "has changed since it was opened", {}});
  return TaskResult::Failed({path_, "can no longer be read from its start", {}});
}

int Engine::ScanView::ReadSamples(std::int16_t* buffer, int lastIndex) {
  const int frames = ReaderScanSource::ReadSamples(buffer, lastIndex);
  // Asked after the read, so that a scan never ends as complete on data
  // that stopped early.
  if (engine_.SourceFailedSince(ReportsBefore)) End = true;
  return frames;
}

TaskResult Engine::ScanLevel(EnhanceFilter& filter, PeakStats& stats, ProgressDisplay& progress,
                             const ConvertHooks& hooks, int channels) {
  // Has to precede the channel change, which closes the decoding input and would pull it from
  // under a running operation.
  if (busy_) return TaskResult::Failed(Busy(path_));
  // The decoding input takes the channel choice for the scan and keeps it;
  // the change closes it, and the scan's rewind opens it again.
  readers_.MacmMP3In1.SetOutChannels(channels == 2 ? wioStereo : wioMono);
  if (!hasSource_) return TaskResult::Failed({{}, "No file is open", {}});
  const FlagScope busy(busy_);
  scanView_.SetReader(&readers_.Reader());
  scanView_.ReportsBefore = reports_;
  scanView_.End = false;
  bool stopped = false;
  const auto pump = [&] {
    if (hooks.PumpMessages) hooks.PumpMessages();
    // A stop and a failed source both raise End, which ends the scan; only a stop also sets
    // `stopped`, and so EndOfReading can tell them apart.
    if (Asked(hooks.StopRequested)) stopped = scanView_.End = true;
  };
  bool rewound = false;
  try {
    // No TaskScope is set up here, so reports raised during the scan go straight to reporter_.
    rewound = ScanPeaks(filter, scanView_, stats, progress, scanView_.End, pump);
  } catch (const std::exception& error) {
    return TaskResult::Failed(ExplainError(error, path_));
  }
  if (!rewound) return RewindFailure(scanView_.ReportsBefore);
  return EndOfReading(scanView_.ReportsBefore, stopped);
}

std::optional<ErrorParts> Engine::RefuseTarget(const std::string& target) const {
  struct stat info {};
  // A target that does not exist yet is the usual case and is accepted. An existing regular file
  // is accepted too, unless it is the source under whatever name.
  if (::stat(target.c_str(), &info) != 0) return std::nullopt;
  if (IsSourceFile(target)) return ErrorParts{target, "is the file being converted", {}};
  // A device or a pipe cannot take a header patched at the end.
  if (!S_ISREG(info.st_mode)) return ErrorParts{target, "is not a regular file.", {}};
  return std::nullopt;
}

namespace {

// What a conversion writes, also measured. The sink is written on the
// conversion's writing thread, which has time to spare while the filter
// works, so the meter runs there, on blocks still in that core's cache.
class MeasuredSink : public BlockSink {
 public:
  MeasuredSink(BlockSink& inner, LoudnessMeter& meter) : inner_(inner), meter_(meter) {}
  int Channels() const override { return inner_.Channels(); }
  void Write(const std::int16_t* block, int frames) override {
    inner_.Write(block, frames);
    // A negative count becomes 0 before the conversion, since as an unsigned size it would turn
    // into a huge one.
    meter_.Add(block, static_cast<std::size_t>(std::max(frames, 0)));
  }
  void Discard() override { inner_.Discard(); }

 private:
  BlockSink& inner_;
  LoudnessMeter& meter_;
};

// The filtered frames through a limiter on their way to `inner`. Finish
// gives it the frames the limiter still holds at the end.
class LimitingSink : public BlockSink {
 public:
  LimitingSink(BlockSink& inner, TruePeakLimiter& limiter) : inner_(inner), limiter_(limiter) {}
  int Channels() const override { return inner_.Channels(); }
  void Write(const std::int16_t* block, int frames) override {
    const auto channels = static_cast<std::size_t>(inner_.Channels());
    // Cuts the block into parts of at most kFrames so that each result fits out_; a block of 2 x
    // kFrames + 10 frames goes through as kFrames, kFrames and 10. `at` counts frames, so it is
    // multiplied by the channels to index samples.
    for (std::size_t at = 0; at < static_cast<std::size_t>(std::max(frames, 0)); at += kFrames) {
      const std::size_t part = std::min(kFrames, static_cast<std::size_t>(frames) - at);
      Pass(limiter_.Process(block + at * channels, part, out_.data()));
    }
  }
  void Discard() override { inner_.Discard(); }
  // To be called once, after the last block of a run that was not stopped; without it the end of
  // the sound would be missing from `inner`.
  void Finish() { Pass(limiter_.Flush(out_.data())); }

 private:
  // Larger than the limiter's latency, which leaves room in out_ for the frames Flush gives back.
  // out_ is sized for two channels and serves mono as well.
  static constexpr std::size_t kFrames = TruePeakLimiter::Latency() + 1024;
  void Pass(std::size_t frames) {
    if (frames > 0) inner_.Write(out_.data(), static_cast<int>(frames));
  }

  BlockSink& inner_;
  TruePeakLimiter& limiter_;
  std::array<std::int16_t, 2 * kFrames> out_{};
};

// Measures alone: nothing is written.
class MeterSink : public BlockSink {
 public:
  explicit MeterSink(LoudnessMeter& meter) : meter_(meter) {}
  int Channels() const override { return meter_.Channels(); }
  void Write(const std::int16_t* block, int frames) override {
    meter_.Add(block, static_cast<std::size_t>(std::max(frames, 0)));
  }
  // There is nothing to take back; the meter keeps what it has already counted.
  void Discard() override {}

 private:
  LoudnessMeter& meter_;
};

}  // namespace

TaskResult Engine::Measure(int channels, EnhanceFilter& filter, const ConvertHooks& hooks, Loudness& loudness,
                           TruePeakLimiter* limiter) {
  if (busy_) return TaskResult::Failed(Busy(path_));
  if (!hasSource_) return TaskResult::Failed({{}, "No file is open", {}});
  const FlagScope busy(busy_);
  try {
    LoudnessMeter meter(channels == 2 ? 2 : 1);
    MeterSink measured(meter);
    std::optional<LimitingSink> limiting;
    if (limiter) {
      // Clears what an earlier run left in the limiter, so that its frames do not leak into this
      // one.
      limiter->Reset();
      limiting.emplace(measured, *limiter);
    }
    BlockSink& sink = limiting ? static_cast<BlockSink&>(*limiting) : measured;
    const int reportsBefore = reports_;
    bool stopped = false;
    const ConvertHooks guarded = TaskHooks(hooks, reportsBefore, stopped);
    {
      // The inner block ends the task before the result is judged, so held reports are delivered
      // first and the reader may be asked directly again.
      const TaskScope task(*this);
      if (!ConvertLoop(readers_.Reader(), filter, sink, guarded)) return RewindFailure(reportsBefore);
    }
    if (limiting && !stopped) limiting->Finish();
    // Set even after a stop or a failed reading, when it covers only part of the file; the caller
    // has to go by the returned result.
    loudness = meter.Result();
    return EndOfReading(reportsBefore, stopped);
  } catch (const std::exception& error) {
    return TaskResult::Failed(ExplainError(error, path_));
  }
}

TaskResult Engine::Convert(const std::string& target, int channels, EnhanceFilter& filter, const ConvertHooks& hooks,
                           Loudness* loudness, TruePeakLimiter* limiter) {
  if (busy_) return TaskResult::Failed(Busy(target));
  if (!hasSource_) return TaskResult::Failed({{}, "No file is open", {}});
  if (std::optional<ErrorParts> refusal = RefuseTarget(target)) return TaskResult::Failed(std::move(*refusal));
  const FlagScope busy(busy_);
  // Declared outside the try so that the handler can still compare the failed file's name with the
  // temporary path.
  std::optional<PendingOutput> pending;
  try {
    pending.emplace(target);
    TMWaveFile writer;
    writer.Assign(readers_.MWaveFile1);
    writer.SetChannels(channels == 2 ? wioStereo : wioMono);
    writer.SetFileName(pending->Path());
    // Frames times 4 bytes in stereo or 2 in mono: 44100 stereo frames make 176400 bytes. A
    // negative estimate counts as 0.
    writer.ExpectDataBytes(static_cast<std::uint64_t>(std::max<std::int64_t>(readers_.EstimatedFrames(), 0)) *
                           static_cast<std::uint64_t>(channels == 2 ? 4 : 2));
    // Cleared so that the reason given below cannot be left over from an earlier call.
    errno = 0;
    writer.OpenWrite();
    if (writer.OpenMode() != TMWaveFile::kWriting) {
      return TaskResult::Failed({target, "can not be created", std::strerror(errno)});
    }
    const int reportsBefore = reports_;
    bool stopped = false;
    // A source that fails ends the loop like a stop: the unfinished file goes.
    const ConvertHooks guarded = TaskHooks(hooks, reportsBefore, stopped);
    WriterSink written(writer);
    std::optional<LoudnessMeter> meter;
    if (loudness) meter.emplace(channels == 2 ? 2 : 1);
    // The meter takes what is written alongside the writer; behind a
    // limiter, it is written and measured on one thread, in the limiter's
    // order.
    std::optional<MeterSink> alongside;
    // These sinks hold references to one another, so each is declared after those it writes to and
    // is destroyed before them.
    std::optional<MeasuredSink> measured;
    std::optional<LimitingSink> limiting;
    if (limiter) {
      limiter->Reset();
      // The meter sits behind the limiter and so measures the samples that reach the file, not
      // those the filter gave.
      BlockSink& after = meter ? static_cast<BlockSink&>(measured.emplace(written, *meter)) : written;
      limiting.emplace(after, *limiter);
    } else if (meter) {
      alongside.emplace(*meter);
    }
    BlockSink& sink = limiting ? static_cast<BlockSink&>(*limiting) : written;
    {
      const TaskScope task(*this);
      if (!ConvertLoop(readers_.Reader(), filter, sink, guarded, alongside ? &*alongside : nullptr)) {
        return RewindFailure(reportsBefore);
      }
    }
    TaskResult read = EndOfReading(reportsBefore, stopped);
    // Returning here leaves the output uncommitted, so an unfinished conversion does not take the
    // target's name.
    if (!read.IsDone()) return read;
    // The order matters: the limiter's last frames must be written before the writer closes, and
    // the file must be closed before it is committed.
    if (limiting) limiting->Finish();
    writer.Close();
    pending->Commit();
    // Read after Finish so that the last frames are included, and after Commit so that a failed
    // conversion leaves the caller's value untouched.
    if (meter) *loudness = meter->Result();
    return read;
  } catch (const std::exception& error) {
    ErrorParts reason = ExplainError(error, path_);
    // The user knows the file by the name they gave, not by the temporary
    // one it was written as.
    if (pending && reason.File == pending->Path()) reason.File = target;
    return TaskResult::Failed(std::move(reason));
  }
}
