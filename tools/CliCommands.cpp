#include "CliCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>

#include "CliFailure.h"
#include "CliOptions.h"
#include "ConsoleProgress.h"
#include "ConvertLoop.h"
#include "FileErrors.h"
#include "FilterCoefficients.h"
#include "FilterControl.h"
#include "PendingOutput.h"
#include "PlainControls.h"
#include "SourceReaders.h"
#include "StopSignal.h"
#include "TMWaveFile.h"

namespace {

// The file components' messages put the system's text on a second line
// (CR LF); a terminal message keeps it on the same one.
std::string OneLine(std::string message) {
  for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;) message.replace(at, 2, ": ");
  return message;
}

// The conversion problems the stage reports, on stderr as the window shows
// them in message boxes; a message the stage repeats is printed once.
class StageReports {
 public:
  explicit StageReports(std::ostream& err) : err_(err) {}

  void Attach(TMp3Data& stage) {
    stage.OnReport = [this](const std::string& caption, const std::string& text) {
      ++count_;
      const std::string line = caption + ": " + OneLine(text);
      if (printed_.insert(line).second) err_ << line << '\n';
    };
  }
  int Count() const { return count_; }

 private:
  std::ostream& err_;
  std::set<std::string> printed_;
  int count_ = 0;
};

// A source and the reports of its conversion stage. A report while the
// source is read means the sound is incomplete: the command fails.
struct OpenedSource {
  explicit OpenedSource(std::ostream& err) : Reports(err) { Reports.Attach(Readers.MacmMP3In1.Mp3); }

  void StartReading() { reportsBefore_ = Reports.Count(); }
  bool StageFailed() {
    return Reports.Count() > reportsBefore_ || (Readers.IsMp3Source && Readers.MacmMP3In1.ConversionFailed());
  }

  StageReports Reports;
  SourceReaders Readers;

 private:
  int reportsBefore_ = 0;
};

// Opens `path` the way the window opens a source: a missing file is "not
// found", anything the readers cannot serve "can not open" with the reason
// on the next line.
void OpenSource(const std::string& path, OpenedSource& source, const SourceOpenedHook& opened) {
  SourceReaders& readers = source.Readers;
  std::string reason;
  switch (readers.Load(path, reason)) {
    case SourceReaders::Opened::Ready:
      if (opened) opened(readers);
      return;
    case SourceReaders::Opened::NotFound:
      throw CliFailure(path + " is not found.");
    case SourceReaders::Opened::CannotOpen:
      throw CliFailure(path + " ..can not open.\n" + OneLine(reason));
  }
}

// Refuses an output that would replace a file without being asked to, or
// that is the source itself (under any name): writing it would destroy the
// source while it is read.
void CheckOutput(const CliOptions& options) {
  struct stat output;
  if (::stat(options.Output.c_str(), &output) != 0) return;
  struct stat input;
  if (::stat(options.Input.c_str(), &input) == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
    throw CliFailure(options.Output + " is the same file as " + options.Input +
                     "; converting a file onto itself would destroy it.");
  }
  // A device or a pipe cannot take a header patched at the end, and
  // cancelling would delete it.
  if (!S_ISREG(output.st_mode)) throw CliFailure(options.Output + " is not a regular file.");
  if (!options.Force) throw CliFailure(options.Output + " exists; add --force to overwrite it.");
}

// The window's three sliders and readouts, set to the options' positions
// and bound to one filter control.
struct CliControls {
  explicit CliControls(const CliOptions& options)
      : LevelSlider(0, 100, options.LevelPosition()),
        AmountSlider(0, 100, options.AmountPosition()),
        BalanceSlider(-100, 100, options.Balance) {
    Control.Bind({&LevelSlider, &AmountSlider, &BalanceSlider, &LevelLabel, &AmountLabel, &BalanceLabel});
    Control.FilterOff = !options.FilterOn;
    Control.ApplySliders();
    Control.PumpMessages = [this] { StopRequested = StopSignal::Requested(); };
  }

  // As the automatic level command: the filter goes on, the sliders apply,
  // and a completed scan moves the level slider. A failed conversion step
  // ends the scan like a stop, but it is not one: the caller asks the
  // source.
  void ScanLevel(OpenedSource& source, bool stereo) {
    SourceReaders& readers = source.Readers;
    Control.FilterOff = false;
    Control.ApplySliders();
    // The decoding input takes the channel choice for the scan and keeps it.
    readers.MacmMP3In1.SetOutChannels(stereo ? wioStereo : wioMono);
    Control.Source = &readers.Reader();
    ConsoleProgress progress("scanning");
    source.StartReading();
    bool endScan = false;
    const std::function<void()> pump = Control.PumpMessages;
    Control.PumpMessages = [&] {
      pump();
      endScan = StopRequested || source.StageFailed();
    };
    Control.ScanLevel(progress, endScan);
    Control.PumpMessages = pump;
  }

  PlainSlider LevelSlider;
  PlainSlider AmountSlider;
  PlainSlider BalanceSlider;
  PlainLabel LevelLabel;
  PlainLabel AmountLabel;
  PlainLabel BalanceLabel;
  FilterControl Control;
  bool StopRequested = false;
};

// The stage's message was printed when it came; this says what it meant.
CliFailure ConversionFailure(const std::string& what) { return CliFailure("Conversion failed; " + what + "."); }

int Info(const CliOptions& options, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened) {
  OpenedSource source(err);
  OpenSource(options.Input, source, opened);
  for (const std::string& line : source.Readers.FileInfo()) out << line << '\n';
  return 0;
}

int Level(const CliOptions& options, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened) {
  // The channel choice only matters for sources that are decoded; a WAV
  // file is scanned in its own layout.
  OpenedSource source(err);
  OpenSource(options.Input, source, opened);
  CliControls controls(options);
  StopSignal stop;
  controls.ScanLevel(source, options.Stereo);
  if (source.StageFailed()) throw ConversionFailure("no level was set");
  if (controls.StopRequested) {
    err << "Stopped.\n";
    return kExitStopped;
  }
  std::string readout = controls.LevelLabel.Text();
  readout.erase(0, readout.find_first_not_of(' '));
  out << "position=" << controls.LevelSlider.Position() << " readout=" << readout << '\n';
  return 0;
}

int Convert(const CliOptions& options, std::ostream& err, const SourceOpenedHook& opened) {
  OpenedSource source(err);
  SourceReaders& readers = source.Readers;
  OpenSource(options.Input, source, opened);
  CheckOutput(options);
  PendingOutput pending(options.Output);
  const std::string nothingWritten = "nothing was written to " + options.Output;
  CliControls controls(options);
  StopSignal stop;
  if (options.AutoLevel) {
    controls.ScanLevel(source, options.Stereo);
    if (source.StageFailed()) throw ConversionFailure(nothingWritten);
    if (controls.StopRequested) {
      err << "Stopped; " << nothingWritten << ".\n";
      return kExitStopped;
    }
  }

  // As the window's filter mode menu does before every conversion.
  SoftStart = options.Mode == 1;
  controls.Control.ResetFilter();

  TMWaveInFl& reader = readers.Reader();
  TMWaveFile writer;
  writer.Assign(readers.MWaveFile1);
  writer.SetChannels(options.Stereo ? wioStereo : wioMono);
  writer.SetFileName(pending.Path());
  errno = 0;
  writer.OpenWrite();
  if (writer.OpenMode() != TMWaveFile::kWriting) {
    throw CliFailure(options.Output + ": can not create the file: " + std::strerror(errno));
  }

  int clippedBlocks = 0;
  bool stopped = false;
  {
    ConsoleProgress progress("converting");
    ConvertHooks hooks;
    hooks.PumpMessages = controls.Control.PumpMessages;
    hooks.ShowProgress = [&] { progress.SetPosition(reader.Progress()); };
    hooks.ReportOverflow = [&] { ++clippedBlocks; };
    // A failed conversion step ends the loop like a stop: the unfinished
    // file goes.
    hooks.StopRequested = [&] { return (stopped = StopSignal::Requested()) || source.StageFailed(); };
    source.StartReading();
    try {
      ConvertLoop(reader, controls.Control.Filter, writer, hooks);
      if (source.StageFailed()) throw ConversionFailure(nothingWritten);
      if (!stopped) {
        writer.Close();
        pending.Commit();
      }
    } catch (const EFilerError& e) {
      // The unfinished file goes with `pending`; the message names the
      // output, not the temporary file it was written as.
      std::string message = OneLine(e.what());
      if (message.starts_with(pending.Path())) message.replace(0, pending.Path().size(), options.Output);
      throw CliFailure(message);
    }
  }
  if (stopped) {
    err << "Stopped; nothing was written to " << options.Output << ".\n";
    return kExitStopped;
  }
  if (clippedBlocks > 0) {
    err << "Note: the sound was clipped in " << clippedBlocks << (clippedBlocks == 1 ? " block" : " blocks")
        << "; a lower --level or --auto-level avoids it.\n";
  }
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const SourceOpenedHook& opened) {
  CliOptions options;
  try {
    options = ParseCliOptions(args);
  } catch (const UsageError& e) {
    err << "ruvowf-cli: " << e.what() << "\nTry 'ruvowf-cli --help'.\n";
    return kExitUsage;
  }
  try {
    switch (options.Command) {
      case CliCommand::Help:
        out << CliUsageText();
        return 0;
      case CliCommand::Version:
        out << "ruvowf-cli " << RUVOWF_VERSION << '\n';
        return 0;
      case CliCommand::Info:
        return Info(options, out, err, opened);
      case CliCommand::Convert:
        return Convert(options, err, opened);
      case CliCommand::Level:
        return Level(options, out, err, opened);
    }
  } catch (const CliFailure& e) {
    err << e.what() << '\n';
  } catch (const EFilerError& e) {
    err << OneLine(e.what()) << '\n';
  } catch (const std::bad_alloc&) {
    err << "ruvowf-cli: not enough memory\n";
  } catch (const std::exception& e) {
    err << "ruvowf-cli: " << OneLine(e.what()) << '\n';
  }
  return kExitFailure;
}
