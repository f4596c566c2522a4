// ruvowf-cli's command line on arbitrary arguments (the input's bytes,
// split at NUL as no argument can hold one). A line is either refused with
// a UsageError or understood within the options' ranges; what is understood
// is understood again the same from the one way of writing it.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FuzzCheck.h"

namespace {

// Gives the shortest text that reads back as the same double, so the exact comparison in Same can
// hold. to_chars adds no terminating zero, so the end pointer marks the length.
std::string Number(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  FUZZ_CHECK(error == std::errc());
  return std::string(text, end);
}

// The options as one command line: every value written out with "=",
// then "--" and the files.
std::vector<std::string> Written(const CliOptions& options) {
  if (options.Command == CliCommand::Info) return {"info", "--", options.Input};
  const bool convert = options.Command == CliCommand::Convert;
  std::vector<std::string> args = {convert ? "convert" : "level"};
  // Options left out for info and level have to be at their defaults after parsing, or Same would
  // find a difference.
  if (convert) {
    args.push_back("--level=" + std::to_string(options.LevelPercent));
    args.push_back(std::string("--filter=") + (options.FilterOn ? "on" : "off"));
    args.push_back("--mode=" + std::to_string(options.Mode));
    if (options.AutoLevel) args.push_back("--auto-level");
    if (options.Force) args.push_back("--force");
    if (options.Loudness) args.push_back("--loudness=" + Number(*options.Loudness));
    if (options.TruePeak) args.push_back("--true-peak=" + Number(*options.TruePeak));
    if (!options.OutDir.empty()) args.push_back("--out-dir=" + options.OutDir);
  }
  args.push_back("--tesvia=" + std::to_string(options.TesviaStep));
  args.push_back("--balance=" + std::to_string(options.Balance));
  args.push_back(std::string("--channels=") + (options.Stereo ? "stereo" : "mono"));
  if (options.Measure) args.push_back("--measure");
  // A count of 0 is left out and must come back as 0.
  if (options.JobCount > 0) args.push_back("-j" + std::to_string(options.JobCount));
  // After this a file name that starts with a dash is still taken as a file.
  args.push_back("--");
  args.insert(args.end(), options.Inputs.begin(), options.Inputs.end());
  if (convert && options.OutDir.empty()) args.push_back(options.Output);
  return args;
}

// Numbers are compared exactly, with no tolerance. A new option has to be added both here and in
// Written, or the round trip does not cover it.
bool Same(const CliOptions& a, const CliOptions& b) {
  return a.Command == b.Command && a.Input == b.Input && a.Output == b.Output && a.Inputs == b.Inputs &&
         a.OutDir == b.OutDir && a.JobCount == b.JobCount && a.LevelPercent == b.LevelPercent &&
         a.TesviaStep == b.TesviaStep && a.Balance == b.Balance && a.FilterOn == b.FilterOn && a.Mode == b.Mode &&
         a.Stereo == b.Stereo && a.AutoLevel == b.AutoLevel && a.Force == b.Force && a.Measure == b.Measure &&
         a.Loudness == b.Loudness && a.TruePeak == b.TruePeak;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starts with one empty argument, and each NUL opens the next: a, NUL, b gives two arguments,
  // and a trailing NUL adds an empty last one. No bytes at all means no arguments, not one empty
  // one.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.clear();

  CliOptions options;
  // A UsageError is a proper refusal; any other exception escapes and ends the run as a finding.
  try {
    options = ParseCliOptions(args);
  } catch (const UsageError& error) {
    FUZZ_CHECK(error.what()[0] != '\0');
    return 0;
  }
  if (options.Command == CliCommand::Help || options.Command == CliCommand::Version) return 0;

  FUZZ_CHECK(!options.Inputs.empty() && options.Input == options.Inputs.front());
  FUZZ_CHECK(options.LevelPercent >= 0 && options.LevelPercent <= 100);
  FUZZ_CHECK(options.TesviaStep >= 1 && options.TesviaStep <= 5);
  FUZZ_CHECK(options.Balance >= -100 && options.Balance <= 100);
  FUZZ_CHECK(options.Mode == 1 || options.Mode == 2);
  FUZZ_CHECK(options.JobCount >= 0 && options.JobCount <= 1024);
  // Written as a range to be met, so a NaN fails: its comparisons are false.
  FUZZ_CHECK(!options.Loudness || (*options.Loudness >= -70 && *options.Loudness <= 0));
  FUZZ_CHECK(!options.TruePeak || (*options.TruePeak >= -20 && *options.TruePeak <= 3));
  FUZZ_CHECK(!options.TruePeak || options.Loudness);
  FUZZ_CHECK(!(options.Loudness && options.AutoLevel));
  if (options.Command == CliCommand::Convert && options.OutDir.empty()) {
    // One input and one output; Written relies on this when it puts Output last.
    FUZZ_CHECK(options.Inputs.size() == 1 && !options.IsBatch());
  } else {
    FUZZ_CHECK(options.Output.empty());
  }

  // Parsed outside the try, so a refusal of the rewritten line counts as a failure too.
  FUZZ_CHECK(Same(ParseCliOptions(Written(options)), options));
  return 0;
}
