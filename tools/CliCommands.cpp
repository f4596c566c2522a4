#include "CliCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "CliFailure.h"
#include "CliOptions.h"
#include "ConsoleProgress.h"
#include "ConvertLoop.h"
#include "FileErrors.h"
#include "FileInfoText.h"
#include "FilterCoefficients.h"
#include "FilterControl.h"
#include "PendingOutput.h"
#include "PlainControls.h"
#include "StopSignal.h"
#include "TMWaveFile.h"

namespace {

// The file components' messages put the system's text on a second line
// (CR LF); a terminal message keeps it on the same one.
std::string OneLine(std::string message) {
  for (std::size_t at; (at = message.find("\r\n")) != std::string::npos;) message.replace(at, 2, ": ");
  return message;
}

// Opens `path` the way the window opens a source: a missing file is "not
// found", anything the reader cannot serve "can not open" with the reason
// on the next line. Only 16-bit 44100 Hz PCM WAV is read directly; other
// formats need the decoding input, which this tool does not have.
void OpenSource(const std::string& path, TMWaveFile& reader) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) {
    throw CliFailure(path + " is not found.");
  }
  const std::string cannotOpen = path + " ..can not open.\n";
  try {
    reader.SetFileName(path);
    errno = 0;
    reader.OpenRead();
    if (reader.OpenMode() != TMWaveFile::kReading) throw CliFailure(cannotOpen + path + ": " + std::strerror(errno));
    if (reader.FileFormatTag() != 1 || reader.BitsPerSample() != 16 || reader.SamplesPerSec() != 44100) {
      throw CliFailure(cannotOpen + path + ": only 16-bit 44100 Hz PCM WAV files can be read");
    }
    reader.Restart();
  } catch (const EFilerError& e) {
    throw CliFailure(cannotOpen + OneLine(e.what()));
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
  // and a completed scan moves the level slider.
  void ScanLevel(TMWaveFile& source) {
    Control.FilterOff = false;
    Control.ApplySliders();
    Control.Source = &source;
    ConsoleProgress progress("scanning");
    Control.ScanLevel(progress, StopRequested);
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

int Info(const CliOptions& options, std::ostream& out) {
  TMWaveFile reader;
  OpenSource(options.Input, reader);
  const SourceFormat format = {std::filesystem::path(options.Input).filename().string(),
                               std::int64_t{reader.TotalFrames()} * reader.BlockAlign(),
                               reader.Channels(),
                               reader.SamplesPerSec(),
                               reader.FileFormatTag(),
                               reader.BitsPerSample()};
  for (const std::string& line : FileInfoLines(format)) out << line << '\n';
  return 0;
}

int Level(const CliOptions& options, std::ostream& out, std::ostream& err) {
  // The channel choice only matters for sources that are decoded; a WAV
  // file is scanned in its own layout.
  TMWaveFile reader;
  OpenSource(options.Input, reader);
  CliControls controls(options);
  StopSignal stop;
  controls.ScanLevel(reader);
  if (controls.StopRequested) {
    err << "Stopped.\n";
    return kExitStopped;
  }
  std::string readout = controls.LevelLabel.Text();
  readout.erase(0, readout.find_first_not_of(' '));
  out << "position=" << controls.LevelSlider.Position() << " readout=" << readout << '\n';
  return 0;
}

int Convert(const CliOptions& options, std::ostream& err) {
  TMWaveFile reader;
  OpenSource(options.Input, reader);
  CheckOutput(options);
  PendingOutput pending(options.Output);
  CliControls controls(options);
  StopSignal stop;
  if (options.AutoLevel) {
    controls.ScanLevel(reader);
    if (controls.StopRequested) {
      err << "Stopped; nothing was written to " << options.Output << ".\n";
      return kExitStopped;
    }
  }

  // As the window's filter mode menu does before every conversion.
  SoftStart = options.Mode == 1;
  controls.Control.ResetFilter();

  TMWaveFile writer;
  writer.SetChannels(options.Stereo ? wioStereo : wioMono);
  writer.SetSamplesPerSec(44100);
  writer.SetBitsPerSample(16);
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
    hooks.StopRequested = [&] { return stopped = StopSignal::Requested(); };
    try {
      ConvertLoop(reader, controls.Control.Filter, writer, hooks);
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

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
        return Info(options, out);
      case CliCommand::Convert:
        return Convert(options, err);
      case CliCommand::Level:
        return Level(options, out, err);
    }
  } catch (const CliFailure& e) {
    err << e.what() << '\n';
  } catch (const EFilerError& e) {
    err << OneLine(e.what()) << '\n';
  } catch (const std::exception& e) {
    err << "ruvowf-cli: " << OneLine(e.what()) << '\n';
  }
  return kExitFailure;
}
