// The command line of ruvowf-cli: its commands and the options that stand
// for the window's controls.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class CliCommand { Help, Version, Info, Convert, Level };

struct CliOptions {
  CliCommand Command = CliCommand::Help;
  std::string Input;
  std::string Output;
  // A batch: every input converted into OutDir (or scanned), JobCount
  // files at once. Inputs holds Input alone outside a batch.
  std::vector<std::string> Inputs;
  std::string OutDir;
  int JobCount = 0;       // 0: as many as the machine has cores
  int LevelPercent = 50;  // the input level readout, 0 to 100
  int TesviaStep = 3;     // the amount readout's step, 1 to 5
  int Balance = 0;        // the balance slider's position, -100 to 100
  bool FilterOn = true;
  int Mode = 1;  // Tesvia Filter Mode 1 fades the enhancement in, Mode 2 does not
  bool Stereo = true;
  bool AutoLevel = false;
  bool Force = false;
  // Measure the output's loudness and true peak, and print them.
  bool Measure = false;
  // A loudness goal (LUFS) and its true-peak ceiling (dBTP); with a goal
  // the input level is chosen to reach it, and the output is measured.
  std::optional<double> Loudness;
  std::optional<double> TruePeak;
  // The ceiling without --true-peak: the preset's, where --loudness named one.
  double PresetTruePeak = -1;

  // Positions of the level and amount sliders (range 0 to 100, 0 at the
  // top) that show these readouts.
  int LevelPosition() const { return 100 - LevelPercent; }
  int AmountPosition() const { return (5 - TesviaStep) * 25; }
  // convert with --out-dir, or level with more than one input.
  bool IsBatch() const { return !OutDir.empty() || Inputs.size() > 1; }
};

// A command line that cannot be understood; the text says what is wrong.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// `args` without the program name.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string CliUsageText();
