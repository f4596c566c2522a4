/*
 * Turns the argument words into a CliOptions, or throws UsageError at the first problem met.
 * ParseCliOptions looks for a help or version request, finds the command's row in a table, then
 * walks the remaining words, collecting operands and passing each accepted option to ApplyOption,
 * which checks the value and stores it. Rules that join several words, such as operand counts and
 * options that need or exclude each other, wait until the walk is over, so options may come in any
 * order and between operands. The usage text is separate, handwritten prose, so a changed range,
 * default or option has to be changed there too.
 */
#include "CliOptions.h"

#include <charconv>
#include <map>
#include <set>

#include "LoudnessPresets.h"

namespace {

// One row of the command table. An option missing from `options` is refused for that command even
// though ApplyOption knows it.
struct CommandSpec {
  CliCommand command;
  std::size_t operands;  // without --out-dir; level takes one or more
  std::set<std::string> options;
};

// Built on the first call and shared afterwards. A new option needs its name here and a line in
// ApplyOption, which passes over a name it doesn't know without an error. The level command has
// neither --level nor --filter because its scan switches the filter on and finds the level itself.
const std::map<std::string, CommandSpec>& Commands() {
  static const std::map<std::string, CommandSpec> commands = {
      {"info", {CliCommand::Info, 1, {}}},
      {"convert",
       {CliCommand::Convert,
        2,
        {"--level", "--tesvia", "--balance", "--filter", "--mode", "--channels", "--auto-level", "--force", "--measure",
         "--loudness", "--true-peak", "--out-dir", "--jobs"}}},
      {"level", {CliCommand::Level, 1, {"--tesvia", "--balance", "--channels", "--measure", "--jobs"}}},
  };
  return commands;
}

// Options are taken to need a value unless named here, so a new plain switch must be added or it
// would swallow the next word.
bool TakesValue(const std::string& option) {
  return option != "--auto-level" && option != "--force" && option != "--measure";
}

int IntegerIn(const std::string& option, const std::string& text, int low, int high) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus, so "+20" is read from its second character.
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text has to be the number: "12x" stops before `last`, an empty text has nothing to
  // read, and a number too large for int comes back as an error.
  if (error != std::errc() || end != last || first == last || value < low || value > high) {
    throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not \"" + text + "\"");
  }
  return value;
}

double NumberIn(const std::string& option, const std::string& text, double low, double high) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // Written as a negated range test because from_chars also reads "nan", which fails both
  // comparisons; `value < low || value > high` would let it through.
  if (error != std::errc() || end != last || first == last || !(value >= low && value <= high)) {
    // The bounds are printed as integers, so a fractional bound would be shown cut off.
    throw UsageError(option + " needs a number from " + std::to_string(int(low)) + " to " + std::to_string(int(high)) +
                     ", not \"" + text + "\"");
  }
  return value;
}

// Returns the accepted text, so a caller compares it with one choice and can take anything else to
// be the other.
std::string Choice(const std::string& option, const std::string& text, const std::string& a, const std::string& b) {
  if (text != a && text != b) throw UsageError(option + " is " + a + " or " + b + ", not \"" + text + "\"");
  return text;
}

// A preset's loudness, which also sets the ceiling the preset goes with;
// otherwise `number`'s.
template <typename Number>
double PresetOr(CliOptions& options, const std::string& value, Number number) {
  const LoudnessPreset* preset = FindLoudnessPreset(value);
  if (!preset) {
    try {
      return number();
    } catch (const UsageError& error) {
      // Rethrown with the preset names added, since a mistyped preset ends up here as a bad
      // number.
      throw UsageError(std::string(error.what()) + ", or podcast, streaming or broadcast");
    }
  }
  // Kept apart from TruePeak, so an explicit --true-peak wins whether it stands before or after
  // the preset.
  options.PresetTruePeak = preset->TruePeakCeiling;
  return preset->Integrated;
}

// Names differ, so at most one line applies; an option given twice keeps its last value.
void ApplyOption(CliOptions& options, const std::string& name, const std::string& value) {
  if (name == "--level") options.LevelPercent = IntegerIn(name, value, 0, 100);
  if (name == "--tesvia") options.TesviaStep = IntegerIn(name, value, 1, 5);
  if (name == "--balance") options.Balance = IntegerIn(name, value, -100, 100);
  if (name == "--filter") options.FilterOn = Choice(name, value, "on", "off") == "on";
  if (name == "--mode") options.Mode = Choice(name, value, "1", "2") == "1" ? 1 : 2;
  if (name == "--channels") options.Stereo = Choice(name, value, "stereo", "mono") == "stereo";
  if (name == "--auto-level") options.AutoLevel = true;
  if (name == "--force") options.Force = true;
  if (name == "--measure") options.Measure = true;
  if (name == "--loudness") options.Loudness = PresetOr(options, value, [&] { return NumberIn(name, value, -70, 0); });
  if (name == "--true-peak") options.TruePeak = NumberIn(name, value, -20, 3);
  if (name == "--out-dir") {
    if (value.empty()) throw UsageError("--out-dir needs a folder");
    options.OutDir = value;
  }
  if (name == "--jobs") options.JobCount = IntegerIn("-j", value, 1, 1024);
}

// "-j N" and "-jN" are --jobs.
std::string LongName(const std::string& arg, std::string& attached) {
  // "-j4" leaves "4" in `attached`; a bare "-j" leaves it empty, and the caller then takes the
  // next word.
  if (arg.rfind("-j", 0) == 0 && arg.rfind("--", 0) != 0) {
    attached = arg.substr(2);
    return "--jobs";
  }
  return arg;
}

}  // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  // Help and version win over any mistake elsewhere on the line, but a word after "--" is an
  // operand and isn't looked at. For help the options go back untouched, with the default command.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return options;
    if (arg == "--version") {
      options.Command = CliCommand::Version;
      return options;
    }
  }
  if (args.empty()) throw UsageError("a command is missing (info, convert or level)");
  const auto spec = Commands().find(args[0]);
  if (spec == Commands().end()) throw UsageError("unknown command \"" + args[0] + "\"");
  options.Command = spec->second.command;

  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word count as operands, and so does "-a.wav" once "--" has been
    // passed.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    std::string name = LongName(arg, value);
    bool inlineValue = !value.empty();
    const std::size_t equals = arg.find('=');
    // "--level=60" splits into "--level" and "60". The first equals sign decides, so
    // "--out-dir=a=b" means the folder "a=b". An empty value after the sign still counts as given
    // and doesn't draw in the next word.
    if (!inlineValue && equals != std::string::npos) {
      inlineValue = true;
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (!spec->second.options.contains(name)) {
      throw UsageError("unknown option " + name + " for " + args[0]);
    }
    if (TakesValue(name) && !inlineValue) {
      // The next word is taken whatever it begins with, which lets "--balance -50" work.
      if (++i == args.size()) throw UsageError(name + " needs a value");
      value = args[i];
    } else if (!TakesValue(name) && inlineValue) {
      throw UsageError(name + " takes no value");
    }
    ApplyOption(options, name, value);
  }
  // With --out-dir, or for level, one operand or more will do; otherwise the table's count must
  // match exactly, so "convert a b c" is refused without --out-dir. The operand accesses below
  // rely on this check.
  const bool many = !options.OutDir.empty() || options.Command == CliCommand::Level;
  if (many ? operands.empty() : operands.size() != spec->second.operands) {
    if (!options.OutDir.empty()) throw UsageError("convert --out-dir needs one or more input files");
    if (options.Command == CliCommand::Level) throw UsageError("level needs one or more files");
    throw UsageError(args[0] + (spec->second.operands == 1 ? " needs one file" : " needs an input and an output file"));
  }
  if (options.TruePeak && !options.Loudness) throw UsageError("--true-peak goes with --loudness");
  if (options.Loudness && options.AutoLevel) throw UsageError("--loudness chooses the level; leave out --auto-level");
  options.Input = operands[0];
  if (options.Command == CliCommand::Convert && options.OutDir.empty()) {
    options.Output = operands[1];
    // The output is taken off the end so that Inputs holds nothing but files to read.
    operands.pop_back();
  }
  options.Inputs = std::move(operands);
  return options;
}

// The raw string ends at the first closing parenthesis followed by a double quote, so the text
// can't contain that pair.
std::string CliUsageText() {
  return R"(Usage:
  ruvowf-cli info FILE
  ruvowf-cli convert IN OUT [options]
  ruvowf-cli convert IN... --out-dir DIR [-j N] [options]
  ruvowf-cli level IN... [-j N] [--tesvia STEP] [--balance POS] [--channels stereo|mono] [--measure]
  ruvowf-cli --help | --version

Runs the Tesvia Filter as the window does, without the window.

  info     prints the file's information
  convert  writes the filtered sound of IN to OUT, a 16-bit 44100 Hz WAV file
  level    finds the input level the automatic level command would set

Options (the window's controls):
  --level PCT        input level readout in percent, 0 to 100 (default 50)
  --tesvia STEP      amount of the filter as its readout shows it, 1 to 5 (default 3)
  --balance POS      bass/treble balance slider, -100 (treble end) to 100 (bass end) (default 0)
  --filter on|off    switches the Tesvia Filter on or off (default on)
  --mode 1|2         Tesvia Filter Mode 1 fades the filter in, Mode 2 does not (default 1)
  --channels stereo|mono  the output's channels (default stereo)
  --auto-level       scans IN first and converts at the level found; switches the filter on
  --force            overwrites an existing OUT
  --measure          measures the output: integrated loudness (LUFS), loudness range (LU) and
                     true peak (dBTP), as EBU R128 defines them, printed on one line
  --loudness LUFS|podcast|streaming|broadcast
                     converts to this integrated loudness (-70 to 0), within 0.1 LU: the input
                     level before the filter is chosen by measuring, beyond 100 % where needed;
                     where the true-peak ceiling holds it lower, a gain and a true-peak limiter
                     after the filter make up the rest; implies --measure and replaces --level;
                     not with --auto-level. The presets: podcast -16 LUFS, streaming -14 LUFS,
                     broadcast -23 LUFS (EBU R128), each under -1 dBTP
  --true-peak DBTP   the true-peak ceiling (-20 to 3) a --loudness conversion stays under
                     (default -1); only with --loudness

Many files (a batch):
  --out-dir DIR      converts every IN to DIR/NAME.wav (NAME: IN's name without its extension),
                     each with the options above (--auto-level scans each file for itself);
                     DIR is created when missing; two inputs of the same NAME are refused
  -j N, --jobs N     works on N files at once (default: the number of cores)
  A file that fails is reported by name and the others go on; the last line counts the files
  converted, failed and stopped, and the exit status is 1 when any failed. level with more
  than one file prints each result after the file's name.

Ctrl+C stops a conversion and deletes the unfinished OUT; in a batch it stops every file under
way, deletes their unfinished outputs and keeps the finished ones.

Exit status: 0 done, 1 failed, 2 a command line that cannot be understood, 130 stopped.
)";
}
