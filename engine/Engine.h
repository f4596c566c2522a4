// The opened source and every operation on it, under both front ends: open,
// file information, rewind, a block for playback, the level scan and the
// conversion to a WAV file. The window and ruvowf-cli call these and show
// the outcome in their own way; neither reads, scans or converts on its own,
// so a check made here (a damaged file, a file written over since it was
// opened, a rewind that failed) reaches both.
//
// Each whole-file operation ends in one TaskResult. A source that cannot be
// read whole as it was opened fails it: damaged data its decoder reports,
// fewer frames than it announces (a file cut short, or damage the decoder
// did not notice), or a file that changed since it was opened, known by
// its stamp (FileStamp.h) at the end of the reading, which catches a file
// written over in place where no content can be compared. One kind of
// short source is read: a WAV file whose data chunk runs past the end of a
// file that did not change. The operation is then done with a warning:
// TaskResult::Warning() is the text to show ("NAME is cut short: its data
// chunk runs 2.500 s (441000 bytes) past the end of the file; what is there
// was read"), TaskResult::Missing() the bytes and seconds that were not
// there. While the level scan or a conversion runs, the source cannot be
// replaced: Open refuses. No window or terminal code; everything runs on
// the caller's thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlInterfaces.h"
#include "ConvertLoop.h"
#include "FileStamp.h"
#include "FilterSettings.h"
#include "LoudnessMeter.h"
#include "ReaderScanSource.h"
#include "SourceReaders.h"
#include "TaskResult.h"

class EnhanceFilter;
struct PeakStats;
class TruePeakLimiter;

class Engine {
 public:
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Opening ----
  // NotRegular: a folder, a pipe or a device, refused before it is opened,
  // so that nothing waits for a pipe's writer or reads a device for ever.
  // Stopped: the caller's stop flag ended a long opening.
  enum class Opened { Ready, NotFound, NotRegular, CannotOpen, Busy, Stopped };
  struct OpenResult {
    Opened Status;
    ErrorParts Reason;  // for NotRegular, CannotOpen and Busy
  };
  // What Open would say without opening anything: NotFound, NotRegular or
  // Busy, or Ready when it would try the file.
  OpenResult CanOpen(const std::string& path) const;
  // The refusals of CanOpen change nothing; any other failure leaves no
  // source open. Ready: positioned at the first frame. A long opening (a
  // header of countless chunks, a slow disk) ends as Stopped, with no source
  // open, soon after `stop` is set from another thread; Open itself may run
  // on another thread than the other calls, as long as none of them runs
  // meanwhile.
  OpenResult Open(const std::string& path, const std::atomic<bool>* stop = nullptr);
  bool HasSource() const { return hasSource_; }
  // The open source's path as it was opened; empty when none is open.
  const std::string& Path() const { return path_; }
  // Read through the converting input rather than directly.
  bool IsDecoded() const { return readers_.IsMp3Source; }
  // The file information text, one entry per line.
  std::vector<std::string> FileInfo() { return readers_.FileInfo(); }
  // Whether `path` names the open source's file, under any name (a link,
  // another hard link): writing it would destroy the source while it is read.
  bool IsSourceFile(const std::string& path) const;

  // ---- Playback ----
  struct PcmFormat {
    int Channels;  // 1 or 2; 0 when the source has another count
    std::uint32_t SamplesPerSec;
    std::uint16_t BitsPerSample;
  };
  // The format the source's blocks are delivered in.
  PcmFormat BlockFormat() const;
  // Position in the source's own unit; -1 when nothing can be read.
  std::int64_t Position();
  // The source's length in 44100 Hz frames: exact for a file read directly
  // and for one read to its end since it opened, else estimated from the
  // header; 0 when it does not tell.
  std::int64_t LengthFrames();
  // How far the reader in use has read, 0 to 1, in its own unit: where a
  // block read now lies, for playback and the whole-file operations alike.
  double ReadFraction();
  // The frame the next ReadBlock delivers: frames read since the last
  // rewind or seek, and where that went.
  std::int64_t PositionFrames() const { return positionFrames_; }
  // Goes to `frame` (clamped to the start) for the next ReadBlock. A file
  // read directly moves there at once. A decoded source is decoded from its
  // start and the frames before are dropped, so each frame is exactly the
  // one a reading from the start gives, decoder delays and resampler state
  // included; that costs about the time of decoding up to there. Past the
  // end it stands at the end.
  TaskResult Seek(std::int64_t frame);
  int Progress();
  int Channels() const;
  bool AtEnd() const;
  // Back to the first frame. Done as well when no source is open; Failed
  // when the open source cannot be read from its start again.
  TaskResult Rewind();
  struct Block {
    int Frames;
    TaskResult Result;
  };
  // Fills buffer[0..lastIndex] with the next frames, `stereo` telling the
  // layout the caller's buffer has; a source in the other layout fails. A
  // failure closes the source.
  Block ReadBlock(std::int16_t* buffer, int lastIndex, bool stereo);

  // ---- Whole-file operations ----
  // The hooks' StopRequested is asked after each block; a stop ends the
  // operation as Stopped.
  bool IsBusy() const { return busy_; }
  // The automatic level command's scan: decodes in `channels` (1 or 2) from
  // now on and reads the whole source through `filter`'s analysis into
  // `stats`. Done when it was read to its end: LevelForPeaks then gives the
  // level. `progress` follows the source.
  TaskResult ScanLevel(EnhanceFilter& filter, PeakStats& stats, ProgressDisplay& progress, const ConvertHooks& hooks,
                       int channels);
  // Writes the whole source through `filter` into `target`, 16-bit 44100 Hz
  // with `channels` (1 or 2). The file appears under its name only when
  // complete: a stop or a failure leaves `target` as it was. With
  // `loudness`, what is written is measured as well (on a thread of its
  // own) and the result lands there. With `limiter` (reset first, of
  // `channels`), the filtered frames pass it on their way to the file.
  TaskResult Convert(const std::string& target, int channels, EnhanceFilter& filter, const ConvertHooks& hooks,
                     Loudness* loudness = nullptr, TruePeakLimiter* limiter = nullptr);
  // Runs the whole source through `filter` (and `limiter`) as Convert would
  // into `channels`, writing nothing, and measures the result.
  TaskResult Measure(int channels, EnhanceFilter& filter, const ConvertHooks& hooks, Loudness& loudness,
                     TruePeakLimiter* limiter = nullptr);

  // A loudness to convert to: integrated loudness (LUFS) and a true-peak
  // ceiling (dBTP) the output must stay under.
  struct LoudnessGoal {
    double Integrated = -16;
    double TruePeakCeiling = -1;
  };
  struct GoalReached {
    Loudness Measured;          // of the file written
    double Level = 0;           // the input level it was made with (1 is unity)
    bool CeilingHolds = false;  // the ceiling kept it below the goal's loudness
    bool GainHolds = false;     // the largest gain (30 dB) did not reach the goal
    int Passes = 0;             // measuring passes before the conversion
    // Whether the limiter after the filter was needed (the ceiling would
    // otherwise have held the loudness below the goal); then the gain before
    // it (dB), its largest reduction of that gain (dB) and the share of the
    // time it limited (0 to 1).
    bool Limited = false;
    double LimiterGainDb = 0;
    double LargestReductionDb = 0;
    double LimitedShare = 0;
  };
  // Chooses the input level before the filter (beyond unity where needed,
  // the other `parameters` and the filter's own limiter as they are) so that
  // the output's integrated loudness lands within 0.1 LU of the goal without
  // passing the ceiling, then converts at it; `filter` is left set to that
  // level. Where the ceiling holds the loudness below the goal, the level
  // stays as loud as the ceiling lets it, and a gain and a true-peak limiter
  // after the filter make up the rest; a goal that even they do not reach is
  // reached as nearly as they can. `parameters.Level` is where the search
  // starts.
  TaskResult ConvertToLoudness(const std::string& target, int channels, EnhanceFilter& filter,
                               const FilterParameters& parameters, const LoudnessGoal& goal, const ConvertHooks& hooks,
                               GoalReached& reached);

  // Where the conversion stage's messages go (a message box, a terminal).
  void SetStageReporter(TMp3Data::Reporter reporter) { reporter_ = std::move(reporter); }

  // The two readers, for what shows them by name.
  SourceReaders& Readers() { return readers_; }

 private:
  // The level scan's view of the reader in use. A read that leaves the
  // source's data incomplete ends the scan like a stop.
  class ScanView : public ReaderScanSource {
   public:
    explicit ScanView(Engine& engine) : engine_(engine) {}
    int ReadSamples(std::int16_t* buffer, int lastIndex) override;

    int ReportsBefore = 0;
    bool End = false;

   private:
    Engine& engine_;
  };

  // Since `reportsBefore` was counted, the stage reported a problem or the
  // source delivered less than its data.
  bool SourceFailedSince(int reportsBefore) const;
  // The hooks a conversion or a measurement runs its loop with: the
  // caller's, the source's failure asked after each read, and `stopped` set
  // when the caller asked for the stop. Meanwhile the stage's reports wait
  // for the caller's thread, and where the reading is comes from the block
  // in hand (see TaskScope).
  ConvertHooks TaskHooks(const ConvertHooks& hooks, int reportsBefore, bool& stopped);
  // Delivers the stage's reports that came from the reading thread.
  void DeliverReports();
  // For as long as a loop reads on its own thread.
  class TaskScope;
  TaskResult IncompleteSource(int reportsBefore) const;
  // The open file is no longer the one opened: another file under its
  // name, or written over (its size or modification time moved).
  bool SourceChanged() const;
  // How a whole-file operation ends once its loop has: a source that
  // changed, failed or ended before what it announces fails it; then a
  // stop; else it is done, with a warning for a WAV file cut short.
  TaskResult EndOfReading(int reportsBefore, bool stopped) const;
  TaskResult RewindFailure(int reportsBefore) const;
  // With `filter` at the level the ceiling allows, where `unlimited` was
  // measured: the gain before a limiter after the filter that comes nearest
  // to the goal without passing it (0 when none helps), with what it
  // measured in `reached`. `result` says how the last pass ended.
  double SearchLimiterGain(int channels, EnhanceFilter& filter, const LoudnessGoal& goal, const ConvertHooks& trial,
                           const Loudness& unlimited, GoalReached& reached, TaskResult& result);
  std::optional<ErrorParts> RefuseTarget(const std::string& target) const;

  SourceReaders readers_;
  ScanView scanView_{*this};
  TMp3Data::Reporter reporter_;
  std::atomic<int> reports_{0};
  // While a loop reads on its own thread: the stage's reports wait here,
  // and the block in hand tells where the reading is.
  std::atomic<bool> holdReports_{false};
  std::mutex heldReportsLock_;
  std::vector<std::pair<std::string, std::string>> heldReports_;
  std::optional<ReadMark> taskMark_;
  std::int64_t taskLength_ = 0;
  bool hasSource_ = false;
  bool busy_ = false;
  std::int64_t positionFrames_ = 0;
  std::int64_t lengthFrames_ = -1;  // known once the end was read
  std::string path_;
  // The open file's identity, to know it under another name.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Its stamp when it was opened, to know it changed since.
  std::optional<FileStamp> openedStamp_;
};
