#include "CliCommands.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>

#include "Batch.h"
#include "CliFailure.h"
#include "CliOptions.h"
#include "CommandProgress.h"
#include "Engine.h"
#include "EnhanceFilter.h"
#include "FileErrors.h"
#include "FilterControl.h"
#include "FilterSettings.h"
#include "LevelScan.h"
#include "PrintableName.h"
#include "StopSignal.h"

namespace {

// A stage's message may span lines (a message box shows it so); a terminal
// message keeps it on one.
std::string OneLine(std::string message) {
  for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;) message.replace(at, 2, ": ");
  return message;
}

// An error of the file components on one line, its file name printable.
std::string OneLineOf(ErrorParts parts) {
  parts.File = PrintableName(parts.File);
  return parts.OneLine();
}

// What a command says on stderr besides its outcome: the conversion
// stage's reports, as the window shows them in message boxes, and the
// warnings of operations that were done. A line said again (the stage
// repeats itself; a scan and the conversion after it warn alike) is
// printed once. The stage names the source as it was given, which
// `source` is.
class SideLines {
 public:
  SideLines(std::ostream& err, std::string source) : err_(err), source_(std::move(source)) {}

  void Attach(Engine& engine) {
    engine.SetStageReporter([this](const std::string& caption, const std::string& text) {
      Print(WithPrintableName(caption + ": " + OneLine(text), source_));
    });
  }

  void Warn(const TaskResult& result) {
    if (!result.Warning().Step.empty()) Print("Warning: " + OneLineOf(result.Warning()));
  }

 private:
  void Print(const std::string& line) {
    if (printed_.insert(line).second) err_ << line << '\n';
  }

  std::ostream& err_;
  std::string source_;
  std::set<std::string> printed_;
};

// The opened source and where its stage reports and warnings go.
struct OpenedSource {
  OpenedSource(std::ostream& err, const std::string& path) : Lines(err, path) { Lines.Attach(Source); }

  SideLines Lines;
  Engine Source;
};

// Opens `path` the way the window opens a source: a missing file is "not
// found", anything the readers cannot serve "can not open" with the reason
// on the next line.
void OpenSource(const std::string& path, OpenedSource& opened, const SourceOpenedHook& hook) {
  const Engine::OpenResult result = opened.Source.Open(path);
  switch (result.Status) {
    case Engine::Opened::Ready:
      if (hook) hook(opened.Source.Readers());
      return;
    case Engine::Opened::NotFound:
      throw CliFailure(PrintableName(path) + " is not found.");
    case Engine::Opened::NotRegular:
    case Engine::Opened::CannotOpen:
    case Engine::Opened::Busy:
    case Engine::Opened::Stopped:
      throw CliFailure(PrintableName(path) + " ..can not open.\n" + OneLineOf(result.Reason));
  }
}

// Refuses an output that would replace a file without being asked to, or
// that is the source itself (under any name): writing it would destroy the
// source while it is read.
void CheckOutput(const CliOptions& options, const Engine& source) {
  if (source.IsSourceFile(options.Output)) {
    throw CliFailure(PrintableName(options.Output) + " is the same file as " + PrintableName(options.Input) +
                     "; converting a file onto itself would destroy it.");
  }
  struct stat output;
  if (::stat(options.Output.c_str(), &output) == 0 && S_ISREG(output.st_mode) && !options.Force) {
    throw CliFailure(PrintableName(options.Output) + " exists; add --force to overwrite it.");
  }
}

// The filter as the options set it: what the window's sliders and switch
// give at the same positions.
class CliFilter {
 public:
  explicit CliFilter(const CliOptions& options)
      : level_(At(kLevelSlider, options.LevelPosition())),
        amount_(At(kAmountSlider, options.AmountPosition())),
        balance_(At(kBalanceSlider, options.Balance)),
        filterOff_(!options.FilterOn) {
    Apply();
  }

  // The parameters with the switch applied.
  FilterParameters Parameters() const { return Switched(ParametersFrom(level_, amount_, balance_), filterOff_); }
  int LevelPosition() const { return level_.Position; }

  // As the automatic level command does before it scans.
  void SwitchOn() {
    filterOff_ = false;
    Apply();
  }
  // After a complete scan: the level its statistics allow, as the window's
  // level slider takes it.
  void TakeScannedLevel() {
    level_.Position = ::LevelPosition(LevelForPeaks(Stats, Filter.Targets), level_);
    Apply();
  }

  EnhanceFilter Filter;
  PeakStats Stats;

 private:
  void Apply() {
    const FilterParameters p = Parameters();
    Filter.SetParameters(p.BassShare, p.TrebleShare, p.Amount, p.Level);
  }

  SliderValue level_;
  SliderValue amount_;
  SliderValue balance_;
  bool filterOff_;
};

ConvertHooks StopOnSignal() {
  ConvertHooks hooks;
  hooks.StopRequested = [] { return StopSignal::Requested(); };
  return hooks;
}

// A failed operation as the command's failure. When the stage has printed
// why, `meaning` says what it meant for the command.
CliFailure Failure(const TaskResult& result, const std::string& meaning) {
  if (result.AlreadyReported()) return CliFailure("Conversion failed; " + meaning + ".");
  return CliFailure(OneLineOf(result.Reason()));
}

// The measurement as one line: integrated loudness, loudness range and
// true peak.
std::string LoudnessLine(const Loudness& loudness) {
  char line[128];
  if (!loudness.Valid) {
    std::snprintf(line, sizeof line, "loudness=silent true-peak=%.1f dBTP", loudness.TruePeak);
  } else {
    std::snprintf(line, sizeof line, "loudness=%.1f LUFS range=%.1f LU true-peak=%.1f dBTP", loudness.Integrated,
                  loudness.Range, loudness.TruePeak);
  }
  return line;
}

// What the limiter after the filter did, when a loudness goal needed it:
// the gain before it, its largest reduction and the share of time it
// limited.
std::string LimiterText(const Engine::GoalReached& reached) {
  if (!reached.Limited) return {};
  char text[128];
  std::snprintf(text, sizeof text, " limiter-gain=%.1f dB largest-reduction=%.1f dB limited=%.1f%%",
                reached.LimiterGainDb, reached.LargestReductionDb, 100 * reached.LimitedShare);
  return text;
}

// The automatic level command: the filter switched on, the whole source
// scanned and, when it was read to its end, the level taken.
TaskResult ScanLevel(OpenedSource& source, CliFilter& filter, bool stereo, CommandProgress& progress) {
  filter.SwitchOn();
  const std::unique_ptr<ProgressDisplay> bar = progress.Step("scanning");
  const TaskResult result = source.Source.ScanLevel(filter.Filter, filter.Stats, *bar, StopOnSignal(), stereo ? 2 : 1);
  if (result.IsDone()) filter.TakeScannedLevel();
  source.Lines.Warn(result);
  return result;
}

int Info(const CliOptions& options, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened) {
  OpenedSource source(err, options.Input);
  OpenSource(options.Input, source, opened);
  // The information names the file without its folder.
  const std::string name = std::filesystem::path(options.Input).filename().string();
  for (const std::string& line : source.Source.FileInfo()) out << WithPrintableName(line, name) << '\n';
  return 0;
}

int Level(const CliOptions& options, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened,
          CommandProgress& progress) {
  // The channel choice only matters for sources that are decoded; a WAV
  // file is scanned in its own layout.
  OpenedSource source(err, options.Input);
  OpenSource(options.Input, source, opened);
  CliFilter filter(options);
  StopSignal stop;
  const TaskResult result = ScanLevel(source, filter, options.Stereo, progress);
  if (result.IsFailed()) throw Failure(result, "no level was set");
  if (result.IsStopped()) {
    err << "Stopped.\n";
    return kExitStopped;
  }
  std::string readout = FilterControl::LevelText(filter.Parameters().Level);
  readout.erase(0, readout.find_first_not_of(' '));
  out << "position=" << filter.LevelPosition() << " readout=" << readout << '\n';
  if (options.Measure) {
    // What convert would write at the level found (Mode 1, its default).
    filter.Filter.SoftStart = true;
    Loudness loudness;
    const std::unique_ptr<ProgressDisplay> bar = progress.Step("measuring");
    ConvertHooks hooks = StopOnSignal();
    hooks.ShowProgress = [&] { bar->SetPosition(source.Source.Progress()); };
    const TaskResult measured = source.Source.Measure(options.Stereo ? 2 : 1, filter.Filter, hooks, loudness);
    source.Lines.Warn(measured);
    if (measured.IsFailed()) throw Failure(measured, "nothing was measured");
    if (measured.IsStopped()) {
      err << "Stopped.\n";
      return kExitStopped;
    }
    out << LoudnessLine(loudness) << '\n';
  }
  return 0;
}

int Convert(const CliOptions& options, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened,
            CommandProgress& progress) {
  OpenedSource source(err, options.Input);
  OpenSource(options.Input, source, opened);
  CheckOutput(options, source.Source);
  const std::string nothingWritten = "nothing was written to " + PrintableName(options.Output);
  CliFilter filter(options);
  StopSignal stop;
  TaskResult result = TaskResult::Done();
  if (options.AutoLevel) result = ScanLevel(source, filter, options.Stereo, progress);
  if (result.IsDone()) {
    // As the window's filter mode menu does before every conversion.
    filter.Filter.SoftStart = options.Mode == 1;
    filter.Filter.Reset();
    int clippedBlocks = 0;
    const std::unique_ptr<ProgressDisplay> bar = progress.Step("converting");
    ConvertHooks hooks = StopOnSignal();
    hooks.ShowProgress = [&] { bar->SetPosition(source.Source.Progress()); };
    hooks.ReportOverflow = [&] { ++clippedBlocks; };
    const int channels = options.Stereo ? 2 : 1;
    Loudness loudness;
    std::string level;
    if (options.Loudness) {
      const Engine::LoudnessGoal goal{*options.Loudness, options.TruePeak.value_or(options.PresetTruePeak)};
      Engine::GoalReached reached;
      result = source.Source.ConvertToLoudness(options.Output, channels, filter.Filter, filter.Parameters(), goal,
                                               hooks, reached);
      loudness = reached.Measured;
      level =
          " level=" + std::to_string(static_cast<int>(std::lround(reached.Level * 100))) + "%" + LimiterText(reached);
      if (result.IsDone() && reached.CeilingHolds) {
        err << "Note: the true-peak ceiling of " << goal.TruePeakCeiling << " dBTP holds the loudness below "
            << goal.Integrated << " LUFS.\n";
      }
      if (result.IsDone() && reached.GainHolds) {
        err << "Note: even 30 dB of gain leaves the loudness below " << goal.Integrated << " LUFS.\n";
      }
      if (result.IsDone() && loudness.TruePeak > goal.TruePeakCeiling) {
        err << "Note: the true peak passes the ceiling of " << goal.TruePeakCeiling << " dBTP.\n";
      }
    } else {
      result =
          source.Source.Convert(options.Output, channels, filter.Filter, hooks, options.Measure ? &loudness : nullptr);
      if (result.IsDone() && clippedBlocks > 0) {
        err << "Note: the sound was clipped in " << clippedBlocks << (clippedBlocks == 1 ? " block" : " blocks")
            << "; a lower --level or --auto-level avoids it.\n";
      }
    }
    source.Lines.Warn(result);
    if (result.IsDone() && (options.Measure || options.Loudness)) out << LoudnessLine(loudness) << level << '\n';
  }
  if (result.IsFailed()) throw Failure(result, nothingWritten);
  if (result.IsStopped()) {
    err << "Stopped; " << nothingWritten << ".\n";
    return kExitStopped;
  }
  return 0;
}

// Each failure of a command as its message and the error status.
int Guarded(std::ostream& err, const std::function<int()>& command) {
  try {
    return command();
  } catch (const CliFailure& e) {
    err << e.what() << '\n';
  } catch (const EFilerError& e) {
    err << OneLineOf(e.Parts()) << '\n';
  } catch (const std::bad_alloc&) {
    err << "ruvowf-cli: not enough memory\n";
  } catch (const std::exception& e) {
    err << "ruvowf-cli: " << OneLine(e.what()) << '\n';
  }
  return kExitFailure;
}

}  // namespace

int RunFileCommand(const CliOptions& options, std::ostream& out, std::ostream& err, CommandProgress& progress,
                   const SourceOpenedHook& opened) {
  return Guarded(err, [&] {
    return options.Command == CliCommand::Level ? Level(options, out, err, opened, progress)
                                                : Convert(options, out, err, opened, progress);
  });
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened) {
  CliOptions options;
  try {
    options = ParseCliOptions(args);
  } catch (const UsageError& e) {
    err << "ruvowf-cli: " << e.what() << "\nTry 'ruvowf-cli --help'.\n";
    return kExitUsage;
  }
  TerminalProgress terminal;
  switch (options.Command) {
    case CliCommand::Help:
      out << CliUsageText();
      return 0;
    case CliCommand::Version:
      out << "ruvowf-cli " << RUVOWF_VERSION << '\n';
      return 0;
    case CliCommand::Info:
      return Guarded(err, [&] { return Info(options, out, err, opened); });
    case CliCommand::Convert:
    case CliCommand::Level:
      if (options.IsBatch()) return Guarded(err, [&] { return RunBatch(options, out, err); });
      return RunFileCommand(options, out, err, terminal, opened);
  }
  return kExitFailure;
}
